#include "codec/byte_search.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(XSUB_HAVE_SSE2)
#include <emmintrin.h>
#endif
#if defined(XSUB_HAVE_AVX2)
#include <immintrin.h>
#endif

namespace xsub::codec {

std::size_t FindOtherBytePortable(const uint8_t* bytes, std::size_t from, std::size_t to,
                                  uint8_t value) noexcept {
  constexpr uint64_t kEveryByte = 0x0101010101010101;
  const uint64_t pattern = value * kEveryByte;
  std::size_t index = from;
  for (; index + 8 <= to; index += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + index, sizeof word);
    const uint64_t differs = word ^ pattern;
    if (differs == 0) continue;
    // The byte at the lowest address sits at the low end of a little-endian word.
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(differs)
                                                               : std::countl_zero(differs);
    return index + static_cast<std::size_t>(bit / 8);
  }
  for (; index < to; ++index) {
    if (bytes[index] != value) return index;
  }
  return to;
}

#if defined(XSUB_HAVE_SSE2)
std::size_t FindOtherByteSse2(const uint8_t* bytes, std::size_t from, std::size_t to,
                              uint8_t value) noexcept {
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(value));
  const auto equal = [&](std::size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), pattern);
  };
  constexpr int kAllEqual = 0xFFFF;
  std::size_t index = from;
  // Four vectors a step while the run goes on; the 16-byte loop below finds where it ends.
  for (; index + 64 <= to; index += 64) {
    const __m128i all = _mm_and_si128(_mm_and_si128(equal(index), equal(index + 16)),
                                      _mm_and_si128(equal(index + 32), equal(index + 48)));
    if (_mm_movemask_epi8(all) != kAllEqual) break;
  }
  for (; index + 16 <= to; index += 16) {
    const int mask = _mm_movemask_epi8(equal(index));
    if (mask != kAllEqual) {
      return index + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(~mask)));
    }
  }
  for (; index < to; ++index) {
    if (bytes[index] != value) return index;
  }
  return to;
}
#endif

#if defined(XSUB_HAVE_AVX2)
namespace {
// Bit i set where bytes[at + i] is not the value.
__attribute__((target("avx2"))) inline uint32_t OtherBytes32(const uint8_t* bytes, std::size_t at,
                                                             __m256i pattern) {
  const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(loaded, pattern)));
}
}  // namespace

// Four 32-byte vectors a step while the run goes on, then one vector at a time; the last few
// bytes are looked at as the 32 that end at `to`, those before them being known to match.
__attribute__((target("avx2"))) std::size_t FindOtherByteAvx2(const uint8_t* bytes,
                                                              std::size_t from, std::size_t to,
                                                              uint8_t value) noexcept {
  if (to - from < 32) return FindOtherBytePortable(bytes, from, to, value);
  const __m256i pattern = _mm256_set1_epi8(static_cast<char>(value));
  std::size_t index = from;
  for (; index + 128 <= to; index += 128) {
    if ((OtherBytes32(bytes, index, pattern) | OtherBytes32(bytes, index + 32, pattern) |
         OtherBytes32(bytes, index + 64, pattern) | OtherBytes32(bytes, index + 96, pattern)) !=
        0) {
      break;
    }
  }
  for (; index + 32 <= to; index += 32) {
    const uint32_t other = OtherBytes32(bytes, index, pattern);
    if (other != 0) return index + static_cast<std::size_t>(std::countr_zero(other));
  }
  if (index == to) return to;
  const uint32_t other = OtherBytes32(bytes, to - 32, pattern) >> (32 - (to - index));
  return other != 0 ? index + static_cast<std::size_t>(std::countr_zero(other)) : to;
}

bool CpuHasAvx2() noexcept {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  return hasAvx2;
}
#endif

std::size_t FindOtherByte(const uint8_t* bytes, std::size_t from, std::size_t to,
                          uint8_t value) noexcept {
#if defined(XSUB_HAVE_AVX2)
  if (CpuHasAvx2()) return FindOtherByteAvx2(bytes, from, to, value);
#endif
#if defined(XSUB_HAVE_SSE2)
  return FindOtherByteSse2(bytes, from, to, value);
#else
  return FindOtherBytePortable(bytes, from, to, value);
#endif
}

}  // namespace xsub::codec
