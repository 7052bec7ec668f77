#include "bitstream/start_code.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "xsub.h"

#if defined(XSUB_HAVE_SSE2)
#include <emmintrin.h>
#endif
#if defined(XSUB_HAVE_AVX2)
#include <immintrin.h>
#endif

namespace xsub::bitstream {
namespace {

// A prefix ends in its 01, so the search is for the 01 bytes at from + 2 .. last + 2, each then
// checked for the two zeros before it. The first such 01 gives the first prefix, and no byte
// beyond last + 2 is read (the fourth byte of the last probe plays no part).
bool ZerosBefore(const uint8_t* data, int64_t one) {
  return data[one - 1] == 0 && data[one - 2] == 0;
}

int64_t FindPrefixByteByByte(const uint8_t* data, int64_t one, int64_t end) {
  for (; one < end; ++one) {
    if (data[one] == 0x01 && ZerosBefore(data, one)) return one - 2;
  }
  return -1;
}

}  // namespace

int64_t FindPrefixPortable(const uint8_t* data, int64_t from, int64_t last) noexcept {
  const int64_t end = last + 3;
  for (int64_t one = from + 2; one < end;) {
    const void* const hit = std::memchr(data + one, 0x01, static_cast<std::size_t>(end - one));
    if (hit == nullptr) return -1;
    one = static_cast<const uint8_t*>(hit) - data;
    if (ZerosBefore(data, one)) return one - 2;
    ++one;
  }
  return -1;
}

// The vector searches look at 64 bytes a step, q to q + 63, and make a mask of the zero bytes
// among them; a bit that is set together with the one below it (or, for bit 0, with the top
// bit of the step before) ends a pair of zeros. Only there is the byte after the pair looked
// at. Pairs of zeros are rare in most data, so almost every step is a few instructions and no
// branch on the data.
constexpr int64_t kPrefetchAhead = 2048;

template <typename ZeroMask>
// Inlined into each caller, so that it is built for that caller's vector instructions.
XSUB_ALWAYS_INLINE int64_t FindPrefixByZeroMasks(const uint8_t* data, int64_t from, int64_t last,
                                                 ZeroMask zeroMask) {
  uint64_t carry = 0;  // bit 0: the byte before q is 0; never for the first step, before from
  int64_t q = from;
  // Every pair a step can end is at p <= q + 62 <= last, its 01 at most at last + 2.
  for (; q + 62 <= last; q += 64) {
    const uint64_t zeros = zeroMask(data + q);
    // Long scans run from memory, where asking for the bytes ahead keeps more of them coming.
    if (q + kPrefetchAhead <= last) __builtin_prefetch(data + q + kPrefetchAhead);
    uint64_t pairEnds = zeros & ((zeros << 1) | carry);
    carry = zeros >> 63;
    for (; pairEnds != 0; pairEnds &= pairEnds - 1) {
      // The pair is p, p + 1 with p = q + bit - 1.
      const int64_t p = q + std::countr_zero(pairEnds) - 1;
      if (data[p + 2] == 0x01) return p;
    }
  }
  // The pair that may straddle q, then the rest a byte at a time.
  return FindPrefixByteByByte(data, std::max(from, q - 1) + 2, last + 3);
}

#if defined(XSUB_HAVE_SSE2)
int64_t FindPrefixSse2(const uint8_t* data, int64_t from, int64_t last) noexcept {
  return FindPrefixByZeroMasks(data, from, last, [](const uint8_t* at) {
    const __m128i zero = _mm_setzero_si128();
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
      mask |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)) & 0xFFFF)
              << (16 * part);
    }
    return mask;
  });
}
#endif

#if defined(XSUB_HAVE_AVX2)
namespace {
struct ZeroMaskAvx2 {
  XSUB_TARGET("avx2") uint64_t operator()(const uint8_t* at) const {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const auto lowMask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)));
    const auto highMask =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)));
    return lowMask | static_cast<uint64_t>(highMask) << 32;
  }
};
}  // namespace

// The same with 32-byte vectors, where the CPU has them.
XSUB_TARGET("avx2")
int64_t FindPrefixAvx2(const uint8_t* data, int64_t from, int64_t last) noexcept {
  return FindPrefixByZeroMasks(data, from, last, ZeroMaskAvx2{});
}

#endif

int64_t FindPrefix(const uint8_t* data, int64_t from, int64_t last) noexcept {
  // Chosen on the first call, whenever that comes: a host may scan from its own initialisers.
  static const PrefixSearch fastest = cpu::Fastest(kFindPrefixBuilds);
  return fastest(data, from, last);
}

int32_t FindStartCode(const uint8_t* data, int32_t* pos, int32_t last) noexcept {
  const int32_t start = *pos;
  if (start > last) return 0;
  // 64 bits, so that a last of INT32_MAX ends the search instead of overflowing the position.
  const int64_t found = FindPrefix(data, start, last);
  if (found >= 0) {
    *pos = static_cast<int32_t>(found);
    return 1;
  }
  // last + 1 in the host's 32-bit arithmetic: wraps when last is INT32_MAX.
  *pos = static_cast<int32_t>(static_cast<uint32_t>(last) + 1u);
  return 0;
}

}  // namespace xsub::bitstream

extern "C" XSUB_API int32_t XSUB_CALL ScanFrame(const uint8_t* data, int32_t* pos,
                                                int32_t last) noexcept {
  return xsub::bitstream::FindStartCode(data, pos, last);
}
