#include "reduce/shadow_colors.h"

#include <algorithm>

#include "reduce/color_difference.h"
#include "reduce/ink_mixes.h"

namespace xsub::reduce {
namespace {

// Farther than this (10 in CIEDE2000) from the shadow's own colour an entry is another colour.
constexpr int32_t kOtherColorDifference = 10000;

Color StraightOf(RgbaKey key) {
  return {static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
          static_cast<uint8_t>(key >> 8)};
}

// The entries (bit c for index c) that hold a light colour of the text.
uint8_t LightTextEntries(const std::vector<InkValue>& inks, const Palette& palette) {
  uint8_t entries = 0;
  for (std::size_t e = 0; e < 3; ++e) {
    if (Lightness(palette[e]) <= kDarkLightness) continue;
    const bool text = std::any_of(inks.begin(), inks.end(), [&](const InkValue& ink) {
      return ink.text && ColorDifference(ink.look, palette[e]) < kUnseenDifference;
    });
    if (text) entries |= static_cast<uint8_t>(2u << e);
  }
  return entries;
}

// Whether an ink of the text is a dark one (an outline, mostly) that no entry holds: three
// lines' fills took the entries, and it would show in one of them.
bool DarkAndLost(const InkValue& ink, const Palette& palette) {
  return Lightness(ink.look) <= kDarkLightness &&
         std::all_of(palette.begin(), palette.end(), [&](const Color& color) {
           return ColorDifference(ink.look, color) > kOtherColorDifference;
         });
}

}  // namespace

std::vector<uint8_t> ShadowForbidden(const ColorHistogram& histogram,
                                     const std::vector<InkValue>& inks, const Palette& palette) {
  const uint8_t lightText = LightTextEntries(inks, palette);
  if (lightText == 0) return {};
  std::vector<uint8_t> forbidden;
  const std::vector<HistogramEntry>& entries = histogram.entries();
  for (const InkValue& shadow : inks) {
    if (shadow.text && !DarkAndLost(shadow, palette)) continue;
    const RgbaKey shadowKey = entries[shadow.entry].key;
    const Color own = StraightOf(shadowKey);
    uint8_t unlike = 0;
    for (std::size_t e = 0; e < 3; ++e) {
      const uint8_t bit = static_cast<uint8_t>(2u << e);
      if ((lightText & bit) != 0 && ColorDifference(own, palette[e]) > kOtherColorDifference) {
        unlike |= bit;
      }
    }
    if (unlike == 0) continue;
    if (forbidden.empty()) forbidden.assign(entries.size(), 0);
    const Premultiplied ink = PremultipliedOf(shadowKey);
    for (std::size_t t = 0; t < entries.size(); ++t) {
      if (t == shadow.entry || IsShade(PremultipliedOf(entries[t].key), ink))
        forbidden[t] |= unlike;
    }
  }
  return forbidden;
}

}  // namespace xsub::reduce
