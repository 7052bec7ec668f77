#include "codec/encode/byte_search.h"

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
XSUB_TARGET("avx2")
inline uint32_t OtherBytes32(const uint8_t* bytes, std::size_t at, __m256i pattern) {
  const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(loaded, pattern)));
}

// Whether the 32 * kVectors bytes at `at` all hold the value: one mask for all of them.
template <int kVectors>
XSUB_TARGET("avx2")
inline bool AllMatch(const uint8_t* bytes, std::size_t at, __m256i pattern) {
  __m256i equal = _mm256_set1_epi8(-1);
  for (int vector = 0; vector < kVectors; ++vector) {
    const __m256i loaded =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32 * vector));
    equal = _mm256_and_si256(equal, _mm256_cmpeq_epi8(loaded, pattern));
  }
  return _mm256_movemask_epi8(equal) == -1;
}
}  // namespace

// One vector at `from`, then from the next 32-byte boundary on eight vectors a step while the
// run goes on (aligned loads, each a single cache line), four once, and then one at a time; the
// last few bytes are looked at as the 32 that end at `to`, those before them being known to
// match.
XSUB_TARGET("avx2")
std::size_t FindOtherByteAvx2(const uint8_t* bytes, std::size_t from, std::size_t to,
                              uint8_t value) noexcept {
  if (to - from < 32) return FindOtherBytePortable(bytes, from, to, value);
  const __m256i pattern = _mm256_set1_epi8(static_cast<char>(value));
  const uint32_t first = OtherBytes32(bytes, from, pattern);
  if (first != 0) return from + static_cast<std::size_t>(std::countr_zero(first));
  const auto misalignment =
      static_cast<std::size_t>(reinterpret_cast<uintptr_t>(bytes + from) % 32);
  std::size_t index = from + 32 - misalignment;
  while (index + 256 <= to && AllMatch<8>(bytes, index, pattern)) index += 256;
  if (index + 128 <= to && AllMatch<4>(bytes, index, pattern)) index += 128;
  for (;;) {
    const std::size_t at = index + 32 <= to ? index : to - 32;
    const uint32_t other = OtherBytes32(bytes, at, pattern);
    if (other != 0) return at + static_cast<std::size_t>(std::countr_zero(other));
    if (at + 32 == to) return to;
    index += 32;
  }
}

#endif

namespace {
// Chosen when the library loads, so that a search, once or more a coded line, costs one jump.
const OtherByteSearch kFastestSearch = cpu::Fastest(kFindOtherByteBuilds);
}  // namespace

std::size_t FindOtherByte(const uint8_t* bytes, std::size_t from, std::size_t to,
                          uint8_t value) noexcept {
  return kFastestSearch(bytes, from, to, value);
}

}  // namespace xsub::codec
