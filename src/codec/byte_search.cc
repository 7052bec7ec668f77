#include "codec/byte_search.h"

#include <bit>
#include <cstring>

#if defined(XSUB_HAVE_SSE2)
#include <emmintrin.h>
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

std::size_t FindOtherByte(const uint8_t* bytes, std::size_t from, std::size_t to,
                          uint8_t value) noexcept {
#if defined(XSUB_HAVE_SSE2)
  return FindOtherByteSse2(bytes, from, to, value);
#else
  return FindOtherBytePortable(bytes, from, to, value);
#endif
}

}  // namespace xsub::codec
