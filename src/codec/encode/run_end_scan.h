// Where runs end in 32 pixels of packed input: the mask the line coder walks, and each pixel's
// value beside it.
#ifndef XSUB_SRC_CODEC_ENCODE_RUN_END_SCAN_H_
#define XSUB_SRC_CODEC_ENCODE_RUN_END_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "cpu/cpu_features.h"

#if defined(XSUB_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace xsub::codec {

// The pixels of 16 bytes, and the one pixel behind them that decides whether the last ends a
// run.
inline constexpr std::size_t kScanPixels = 32;
inline constexpr std::size_t kScanBytes = 16;
inline constexpr std::size_t kScanReach = kScanBytes + 1;

// Reads bytes[0] to bytes[16]. Returns bit i set where pixel i differs from pixel i + 1 (a byte's
// first pixel is its high nibble) and stores pixel i in colors[i].
inline uint32_t ScanRunEndsPortable(const uint8_t* bytes, uint8_t* colors) noexcept {
  uint32_t ends = 0;
  for (std::size_t i = 0; i < kScanPixels; ++i) {
    const auto pixel = [&](std::size_t p) {
      return static_cast<uint8_t>(p % 2 == 0 ? bytes[p / 2] >> 4 : bytes[p / 2] & 0x0F);
    };
    colors[i] = pixel(i);
    if (pixel(i) != pixel(i + 1)) ends |= uint32_t{1} << i;
  }
  return ends;
}

#if defined(XSUB_HAVE_SSE2)
// colors must be 16-byte aligned.
inline uint32_t ScanRunEndsSse2(const uint8_t* bytes, uint8_t* colors) noexcept {
  const __m128i lowNibbles = _mm_set1_epi8(0x0F);
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 1));
  const __m128i firsts = _mm_and_si128(_mm_srli_epi16(here, 4), lowNibbles);
  const __m128i seconds = _mm_and_si128(here, lowNibbles);
  const __m128i nextFirsts = _mm_and_si128(_mm_srli_epi16(ahead, 4), lowNibbles);
  _mm_store_si128(reinterpret_cast<__m128i*>(colors), _mm_unpacklo_epi8(firsts, seconds));
  _mm_store_si128(reinterpret_cast<__m128i*>(colors + 16), _mm_unpackhi_epi8(firsts, seconds));
  // Byte k: whether pixel 2k equals pixel 2k + 1, and whether pixel 2k + 1 equals pixel 2k + 2;
  // interleaved, they are in pixel order.
  const __m128i evenSame = _mm_cmpeq_epi8(firsts, seconds);
  const __m128i oddSame = _mm_cmpeq_epi8(seconds, nextFirsts);
  const auto low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_unpacklo_epi8(evenSame, oddSame)));
  const auto high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_unpackhi_epi8(evenSame, oddSame)));
  return ~(low | (high << 16));
}
#endif

using RunEndScan = uint32_t (*)(const uint8_t*, uint8_t*) noexcept;
// Plainest first. The line coder calls the last one, chosen when it is compiled: it runs on
// every CPU the build targets, and inlined it costs no call a window.
inline constexpr cpu::Build<RunEndScan> kScanRunEndsBuilds[] = {
    {"portable", ScanRunEndsPortable, cpu::Always},
#if defined(XSUB_HAVE_SSE2)
    {"sse2", ScanRunEndsSse2, cpu::Always},
#endif
};

inline uint32_t ScanRunEnds(const uint8_t* bytes, uint8_t* colors) noexcept {
#if defined(XSUB_HAVE_SSE2)
  return ScanRunEndsSse2(bytes, colors);
#else
  return ScanRunEndsPortable(bytes, colors);
#endif
}

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_ENCODE_RUN_END_SCAN_H_
