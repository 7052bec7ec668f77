#include "track/pgs/pgs_palette.h"

#include <algorithm>
#include <cmath>

namespace xsub::track {
namespace {

struct LumaWeights {
  double red;
  double blue;
};

constexpr LumaWeights kBt709{0.2126, 0.0722};
constexpr LumaWeights kBt601{0.299, 0.114};

uint8_t ToByte(double unit) {
  return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

}  // namespace

bool UsesBt709(int32_t frameWidth) { return frameWidth > 720; }

RgbaColor PgsEntryColor(const PgsPaletteEntry& entry, bool bt709) {
  const LumaWeights weights = bt709 ? kBt709 : kBt601;
  // Limited range: black at 16 and white at 235 for luma, chroma 16 to 240 about 128.
  const double luma = (entry.y - 16.0) / 219.0;
  const double blueDifference = (entry.cb - 128.0) / 224.0;
  const double redDifference = (entry.cr - 128.0) / 224.0;
  const double red = luma + 2.0 * (1.0 - weights.red) * redDifference;
  const double blue = luma + 2.0 * (1.0 - weights.blue) * blueDifference;
  const double green =
      (luma - weights.red * red - weights.blue * blue) / (1.0 - weights.red - weights.blue);
  return {ToByte(red), ToByte(green), ToByte(blue), entry.alpha};
}

std::array<RgbaColor, 256> PgsPaletteColors(const PgsPalette& palette, bool bt709) {
  std::array<RgbaColor, 256> colors{};
  // Most entries are never set and alike: each is worked out again only where it differs from
  // the one before.
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const bool same = i > 0 && palette.entries[i] == palette.entries[i - 1];
    colors[i] = same ? colors[i - 1] : PgsEntryColor(palette.entries[i], bt709);
  }
  return colors;
}

}  // namespace xsub::track
