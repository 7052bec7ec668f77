#include "bitstream/start_code.h"

#include <bit>
#include <cstring>

#include "xsub.h"

#if defined(XSUB_HAVE_SSE2)
#include <emmintrin.h>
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

#if defined(XSUB_HAVE_SSE2)
int64_t FindPrefixSse2(const uint8_t* data, int64_t from, int64_t last) noexcept {
  const int64_t end = last + 3;
  const __m128i ones = _mm_set1_epi8(0x01), zero = _mm_setzero_si128();
  const auto load = [data](int64_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
  };
  // 0xFF where the two bytes before `at` + i are both 00: rare in most data, so it filters
  // 64 positions at a time before the 01 itself is looked at. The loads reach back two
  // bytes, never before from.
  const auto zeroPairs = [&](int64_t at) {
    return _mm_cmpeq_epi8(_mm_or_si128(load(at - 2), load(at - 1)), zero);
  };
  int64_t one = from + 2;
  for (; one + 64 <= end; one += 64) {
    const __m128i a = zeroPairs(one), b = zeroPairs(one + 16);
    const __m128i c = zeroPairs(one + 32), d = zeroPairs(one + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    const __m128i pairs[4] = {a, b, c, d};
    for (int step = 0; step < 4; ++step) {
      const int64_t at = one + 16 * step;
      const int found =
          _mm_movemask_epi8(_mm_and_si128(pairs[step], _mm_cmpeq_epi8(load(at), ones)));
      if (found != 0) return at + std::countr_zero(static_cast<unsigned>(found)) - 2;
    }
  }
  return FindPrefixByteByByte(data, one, end);
}
#endif

int64_t FindPrefix(const uint8_t* data, int64_t from, int64_t last) noexcept {
#if defined(XSUB_HAVE_SSE2)
  return FindPrefixSse2(data, from, last);
#else
  return FindPrefixPortable(data, from, last);
#endif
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
