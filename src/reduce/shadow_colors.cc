#include "reduce/shadow_colors.h"

#include <algorithm>
#include <cstdlib>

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

// Whether an ink of the text is a light one that no entry holds (the white outline of a sign
// beside lines whose fills took the entries).
bool LightAndLost(const InkValue& ink, const Palette& palette) {
  return Lightness(ink.look) > kDarkLightness &&
         std::all_of(palette.begin(), palette.end(), [&](const Color& color) {
           return ColorDifference(ink.look, color) > kOtherColorDifference;
         });
}

// Channels this close (a 16th of the range) make a neutral: white, a grey.
constexpr int kNeutralSpread = 16;
// Hues closer than this (a twelfth of the circle, 30 degrees) are one family.
constexpr int kHueFamily = 256;
constexpr int kHueCircle = 6 * kHueFamily * 2;

int Spread(const Color& color) {
  return std::max({color[0], color[1], color[2]}) - std::min({color[0], color[1], color[2]});
}

// The hue on a circle of kHueCircle steps, for a colour that is no neutral.
int Hue(const Color& color) {
  const int r = color[0];
  const int g = color[1];
  const int b = color[2];
  const int most = std::max({r, g, b});
  const int spread = Spread(color);
  const int sixth = kHueCircle / 6;
  int hue = 0;
  if (most == r) {
    hue = sixth * (g - b) / spread;
  } else if (most == g) {
    hue = sixth * 2 + sixth * (b - r) / spread;
  } else {
    hue = sixth * 4 + sixth * (r - g) / spread;
  }
  return (hue + kHueCircle) % kHueCircle;
}

// Whether an entry shows a colour of the ink's own family: a neutral for a neutral, a hue near
// its own for a colour.
bool SameFamily(const Color& ink, const Color& entry) {
  const bool neutralInk = Spread(ink) <= kNeutralSpread;
  const bool neutralEntry = Spread(entry) <= kNeutralSpread;
  if (neutralInk || neutralEntry) return neutralInk == neutralEntry;
  const int apart = std::abs(Hue(ink) - Hue(entry));
  return std::min(apart, kHueCircle - apart) < kHueFamily;
}

}  // namespace

std::vector<uint8_t> ShadowForbidden(const ColorHistogram& histogram,
                                     const std::vector<InkValue>& inks, const Palette& palette) {
  const uint8_t lightText = LightTextEntries(inks, palette);
  if (lightText == 0) return {};
  std::vector<uint8_t> forbidden;
  const std::vector<HistogramEntry>& entries = histogram.entries();
  for (const InkValue& shadow : inks) {
    const bool light = shadow.text && LightAndLost(shadow, palette);
    if (shadow.text && !light && !DarkAndLost(shadow, palette)) continue;
    const RgbaKey shadowKey = entries[shadow.entry].key;
    const Color own = StraightOf(shadowKey);
    uint8_t unlike = 0;
    for (std::size_t e = 0; e < 3; ++e) {
      const uint8_t bit = static_cast<uint8_t>(2u << e);
      if ((lightText & bit) != 0 && ColorDifference(own, palette[e]) > kOtherColorDifference &&
          !(light && SameFamily(own, palette[e]))) {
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
