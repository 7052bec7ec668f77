// The two layouts of 4-bit pixels that xsub.hpp converts between: one palette index a byte, as
// renderers and numpy hold them, and two a byte with the left pixel in the high nibble, rows back
// to back, as libxsub encodes and draws them. Part of the header-only C++ face; include xsub.hpp.
//
// A host compiles these loops itself, usually at -O2 and for the baseline of its processor, where
// the compiler vectorises little on its own: so they are written with the vector instructions
// every x86-64 processor has (SSE2), with AVX2 chosen at run time where the processor has it,
// and in plain C++ elsewhere. Subtitle pictures are mostly index 0, and blocks of it cost one
// test and one store.
#ifndef XSUB_INDEX_ROWS_HPP_
#define XSUB_INDEX_ROWS_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define XSUB_INDEX_ROWS_SSE2 1
#endif
#if defined(XSUB_INDEX_ROWS_SSE2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define XSUB_INDEX_ROWS_AVX2 1
#endif

namespace xsub::detail {

// Packs pairs of indices (in[2i] the high nibble, in[2i + 1] the low one) into out[i]; returns
// false when a value above 3 was among them, and what was written is then of no use.
inline bool PackPairsPlain(const uint8_t* in, std::size_t pairs, uint8_t* out) noexcept {
  uint8_t seen = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const uint8_t left = in[2 * i];
    const uint8_t right = in[2 * i + 1];
    seen = static_cast<uint8_t>(seen | left | right);
    out[i] = static_cast<uint8_t>((left << 4) | right);
  }
  return seen <= 3;
}

// Spreads packed bytes in[first, first + count) into indices from out + 2 * first, the last byte
// first, so that out may be the packed bytes' own memory (out at in or after it).
inline void SpreadBytesPlain(const uint8_t* in, std::size_t count, uint8_t* out) noexcept {
  const uint8_t* from = in + count;
  uint8_t* to = out + 2 * count;
  while (from != in) {
    const uint8_t byte = *--from;
    *--to = static_cast<uint8_t>(byte & 0x0F);
    *--to = static_cast<uint8_t>(byte >> 4);
  }
}

#if defined(XSUB_INDEX_ROWS_SSE2)
// 32 indices to 16 bytes: within each 16-bit lane the left pixel is the low byte.
inline __m128i PackLanes(__m128i a, __m128i b) noexcept {
  const __m128i low = _mm_set1_epi16(0x00FF);
  const __m128i left = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(a, 4), _mm_srli_epi16(a, 8)), low);
  const __m128i right =
      _mm_and_si128(_mm_or_si128(_mm_slli_epi16(b, 4), _mm_srli_epi16(b, 8)), low);
  return _mm_packus_epi16(left, right);
}

inline bool PackPairsSse2(const uint8_t* in, std::size_t pairs, uint8_t* out) noexcept {
  const __m128i zero = _mm_setzero_si128();
  __m128i seen = zero;
  std::size_t i = 0;
  for (; i + 32 <= pairs; i += 32) {
    const auto* block = reinterpret_cast<const __m128i*>(in + 2 * i);
    const __m128i a = _mm_loadu_si128(block);
    const __m128i b = _mm_loadu_si128(block + 1);
    const __m128i c = _mm_loadu_si128(block + 2);
    const __m128i d = _mm_loadu_si128(block + 3);
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    auto* const target = reinterpret_cast<__m128i*>(out + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) {
      _mm_storeu_si128(target, zero);
      _mm_storeu_si128(target + 1, zero);
      continue;
    }
    seen = _mm_or_si128(seen, any);
    _mm_storeu_si128(target, PackLanes(a, b));
    _mm_storeu_si128(target + 1, PackLanes(c, d));
  }
  const __m128i high = _mm_and_si128(seen, _mm_set1_epi8(static_cast<char>(0xFC)));
  const bool inRange = _mm_movemask_epi8(_mm_cmpeq_epi8(high, zero)) == 0xFFFF;
  return PackPairsPlain(in + 2 * i, pairs - i, out + i) && inRange;
}

inline void SpreadBytesSse2(const uint8_t* in, std::size_t count, uint8_t* out) noexcept {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  std::size_t i = count;
  for (; i >= 16; i -= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i - 16));
    const __m128i left = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    const __m128i right = _mm_and_si128(bytes, nibble);
    auto* const target = reinterpret_cast<__m128i*>(out + 2 * i - 32);
    _mm_storeu_si128(target, _mm_unpacklo_epi8(left, right));
    _mm_storeu_si128(target + 1, _mm_unpackhi_epi8(left, right));
  }
  SpreadBytesPlain(in, i, out);
}
#endif

#if defined(XSUB_INDEX_ROWS_AVX2)
#define XSUB_INDEX_ROWS_TARGET_AVX2 __attribute__((target("avx2")))
XSUB_INDEX_ROWS_TARGET_AVX2 inline __m256i PackLanes(__m256i a, __m256i b) noexcept {
  const __m256i low = _mm256_set1_epi16(0x00FF);
  const __m256i left =
      _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi16(a, 4), _mm256_srli_epi16(a, 8)), low);
  const __m256i right =
      _mm256_and_si256(_mm256_or_si256(_mm256_slli_epi16(b, 4), _mm256_srli_epi16(b, 8)), low);
  // The pack works within each 128-bit half: put the four quarters back in order.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(left, right), 0xD8);
}

XSUB_INDEX_ROWS_TARGET_AVX2 inline bool PackPairsAvx2(const uint8_t* in, std::size_t pairs,
                                                      uint8_t* out) noexcept {
  __m256i seen = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 64 <= pairs; i += 64) {
    const auto* block = reinterpret_cast<const __m256i*>(in + 2 * i);
    const __m256i a = _mm256_loadu_si256(block);
    const __m256i b = _mm256_loadu_si256(block + 1);
    const __m256i c = _mm256_loadu_si256(block + 2);
    const __m256i d = _mm256_loadu_si256(block + 3);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    auto* const target = reinterpret_cast<__m256i*>(out + i);
    if (_mm256_testz_si256(any, any) != 0) {
      _mm256_storeu_si256(target, _mm256_setzero_si256());
      _mm256_storeu_si256(target + 1, _mm256_setzero_si256());
      continue;
    }
    seen = _mm256_or_si256(seen, any);
    _mm256_storeu_si256(target, PackLanes(a, b));
    _mm256_storeu_si256(target + 1, PackLanes(c, d));
  }
  const bool inRange = _mm256_testz_si256(seen, _mm256_set1_epi8(static_cast<char>(0xFC))) != 0;
  return PackPairsSse2(in + 2 * i, pairs - i, out + i) && inRange;
}

XSUB_INDEX_ROWS_TARGET_AVX2 inline void SpreadBytesAvx2(const uint8_t* in, std::size_t count,
                                                        uint8_t* out) noexcept {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::size_t i = count;
  for (; i >= 32; i -= 32) {
    // The quarters in the order the unpacks, which work within each half, give back in order.
    const __m256i bytes = _mm256_permute4x64_epi64(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 32)), 0xD8);
    const __m256i left = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    const __m256i right = _mm256_and_si256(bytes, nibble);
    auto* const target = reinterpret_cast<__m256i*>(out + 2 * i - 64);
    _mm256_storeu_si256(target, _mm256_unpacklo_epi8(left, right));
    _mm256_storeu_si256(target + 1, _mm256_unpackhi_epi8(left, right));
  }
  SpreadBytesSse2(in, i, out);
}
#undef XSUB_INDEX_ROWS_TARGET_AVX2

inline bool ProcessorHasAvx2() noexcept {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

// The fastest of the above that this processor runs.
inline bool PackPairs(const uint8_t* in, std::size_t pairs, uint8_t* out) noexcept {
#if defined(XSUB_INDEX_ROWS_AVX2)
  if (ProcessorHasAvx2()) return PackPairsAvx2(in, pairs, out);
#endif
#if defined(XSUB_INDEX_ROWS_SSE2)
  return PackPairsSse2(in, pairs, out);
#else
  return PackPairsPlain(in, pairs, out);
#endif
}

inline void SpreadBytes(const uint8_t* in, std::size_t count, uint8_t* out) noexcept {
#if defined(XSUB_INDEX_ROWS_AVX2)
  if (ProcessorHasAvx2()) return SpreadBytesAvx2(in, count, out);
#endif
#if defined(XSUB_INDEX_ROWS_SSE2)
  SpreadBytesSse2(in, count, out);
#else
  SpreadBytesPlain(in, count, out);
#endif
}

// Packs height rows of width indices, row y at first + y * stride (stride >= width), into
// (width * height + 1) / 2 bytes, every one of them written; an odd count leaves the last byte's
// low nibble 0. Returns false when a value above 3 was met: what was packed is then of no use.
inline bool PackIndexRows(const uint8_t* first, std::size_t stride, std::size_t width,
                          std::size_t height, uint8_t* packed) noexcept {
  if (width == 0 || height == 0) return true;
  if (stride == width || height == 1) {
    const std::size_t count = width * height;
    bool inRange = PackPairs(first, count / 2, packed);
    if (count % 2 != 0) {
      const uint8_t last = first[count - 1];
      inRange = inRange && last <= 3;
      packed[count / 2] = static_cast<uint8_t>(last << 4);
    }
    return inRange;
  }
  bool inRange = true;
  if (width % 2 == 0) {
    for (std::size_t y = 0; y < height; ++y) {
      inRange = PackPairs(first + y * stride, width / 2, packed + y * width / 2) && inRange;
    }
    return inRange;
  }
  // An odd width: the last pixel of an even row and the first of the next share a byte.
  for (std::size_t y = 0; y < height; y += 2) {
    const uint8_t* const row = first + y * stride;
    uint8_t* const out = packed + y * width / 2;
    inRange = PackPairs(row, width / 2, out) && inRange;
    const uint8_t last = row[width - 1];
    if (y + 1 == height) {
      inRange = inRange && last <= 3;
      out[width / 2] = static_cast<uint8_t>(last << 4);
      break;
    }
    const uint8_t* const next = row + stride;
    inRange = inRange && last <= 3 && next[0] <= 3;
    out[width / 2] = static_cast<uint8_t>((last << 4) | next[0]);
    inRange = PackPairs(next + 1, width / 2, out + width / 2 + 1) && inRange;
  }
  return inRange;
}

// Spreads height rows of packed pixels, each of rowBytes = (width + 1) / 2 bytes back to back at
// the start of indices, into rows of width indices back to back in the same memory (width *
// height bytes); an odd width's spare nibble is dropped. The last row goes first and each row
// from its end, so that no packed byte is overwritten before it is read.
inline void SpreadPackedRowsInPlace(uint8_t* indices, std::size_t width,
                                    std::size_t height) noexcept {
  const std::size_t rowBytes = (width + 1) / 2;
  if (width % 2 == 0) return SpreadBytes(indices, rowBytes * height, indices);
  for (std::size_t y = height; y > 0; --y) {
    const uint8_t* const in = indices + (y - 1) * rowBytes;
    uint8_t* const out = indices + (y - 1) * width;
    if (width % 2 != 0) out[width - 1] = static_cast<uint8_t>(in[width / 2] >> 4);
    SpreadBytes(in, width / 2, out);
  }
}

}  // namespace xsub::detail

#endif  // XSUB_INDEX_ROWS_HPP_
