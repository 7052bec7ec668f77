// What a word of each palette index draws, the display flags applied, in the shapes the
// decoder's loops store: the nibble sixteen times over, and sixteen runs of one pixel at once.
#ifndef XSUB_SRC_CODEC_DECODE_PALETTE_H_
#define XSUB_SRC_CODEC_DECODE_PALETTE_H_

#include <cstdint>
#include <cstring>

namespace xsub::codec {

inline constexpr uint64_t kEveryNibble = 0x1111111111111111;

// Sixteen nibbles that are each 01cc are sixteen runs of one pixel: (bits & kRunBits) ==
// kRunOfOne.
inline constexpr uint64_t kRunBits = 0xCCCCCCCCCCCCCCCC, kRunOfOne = 0x4444444444444444;

// drawnColor applied to 16 nibbles at once, each 01cc (a run of one pixel of index cc): the
// index's two bits select one of four masks, so no nibble needs a lookup of its own.
class SinglesPalette {
 public:
  explicit SinglesPalette(const uint8_t drawnColor[4]) {
    for (int index = 0; index < 4; ++index) color_[index] = drawnColor[index];
  }
  uint64_t Draw(uint64_t words) const {
    const uint64_t low = words & kEveryNibble, high = (words >> 1) & kEveryNibble;
    const uint64_t notLow = low ^ kEveryNibble, notHigh = high ^ kEveryNibble;
    // The selectors are 0 or 1 a nibble, so each product keeps its colour (0..3) in its nibble.
    return (notHigh & notLow) * color_[0] + (notHigh & low) * color_[1] +
           (high & notLow) * color_[2] + (high & low) * color_[3];
  }

 private:
  uint64_t color_[4];
};

// drawnColor[i] is what a word of palette index i draws.
struct Palette {
  // Sixteen bytes of the pattern, for stores of that width; its first eight are the pattern.
  alignas(16) uint8_t wide[4][16];
  uint64_t pattern[4];
  SinglesPalette singles;

  explicit Palette(const uint8_t drawnColor[4]) : singles(drawnColor) {
    for (int index = 0; index < 4; ++index) {
      pattern[index] = drawnColor[index] * kEveryNibble;
      std::memset(wide[index], drawnColor[index] * 0x11, sizeof wide[index]);
    }
  }
};

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_DECODE_PALETTE_H_
