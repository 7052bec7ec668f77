// Pictures like rendered subtitles, drawn here: letters of upright, level and slanted strokes at
// fractional positions, a fill over an outline, anti-aliased by 8 x 8 samples a pixel, the fill
// in one colour left of a column and another right of it (karaoke), over an optional box, and
// faded by an opacity.
#ifndef XSUB_TESTS_REDUCE_TEXT_FIXTURE_H_
#define XSUB_TESTS_REDUCE_TEXT_FIXTURE_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "rgba_fixture.h"

namespace xsub::reduce::test {

struct TextLook {
  Rgba fill{255, 255, 255, 255};
  Rgba fillRight{255, 255, 255, 255};  // the fill right of splitColumn
  double splitColumn = 1e9;
  Rgba outline{0, 0, 0, 255};
  double outlineWidth = 2.5;
  std::optional<Rgba> box;  // behind everything, over the whole picture
  double opacity = 1.0;
  double left = 4.3;  // where the first letter starts
  int letters = 8;
};

namespace detail {

struct Stroke {
  double x0, y0, x1, y1;  // the centre line, from top to bottom or left to right
  double width;
};

// Two upright strokes, a level one and a slanted one a letter, 14.6 pixels apart.
inline std::vector<Stroke> Letters(const TextLook& look) {
  std::vector<Stroke> strokes;
  for (int letter = 0; letter < look.letters; ++letter) {
    const double x = look.left + 8 + letter * 14.6;
    strokes.push_back({x, 8.4, x, 31.6, 2.7});
    strokes.push_back({x + 7.3, 8.4, x + 7.3, 31.6, 2.2});
    strokes.push_back({x, 19.7, x + 7.3, 19.7, 2.4});
    if (letter % 2 == 0) strokes.push_back({x - 1.5, 31.6, x + 5.2, 8.4, 2.0});
  }
  return strokes;
}

inline bool Inside(const Stroke& stroke, double x, double y, double grow) {
  const double dx = stroke.x1 - stroke.x0;
  const double dy = stroke.y1 - stroke.y0;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double along = ((x - stroke.x0) * dx + (y - stroke.y0) * dy) / length;
  const double across = std::abs((x - stroke.x0) * dy - (y - stroke.y0) * dx) / length;
  return along >= -grow && along <= length + grow && across <= stroke.width / 2 + grow;
}

inline uint8_t Level(double value) {
  return static_cast<uint8_t>(std::lround(value < 0 ? 0 : (value > 255 ? 255 : value)));
}

}  // namespace detail

inline constexpr int32_t kTextWidth = 136;
inline constexpr int32_t kTextHeight = 40;

// One fill sample covers what is under it; outline samples cover the box.
inline RgbaImage DrawText(const TextLook& look) {
  const std::vector<detail::Stroke> strokes = detail::Letters(look);
  RgbaImage image(kTextWidth, kTextHeight);
  for (int32_t y = 0; y < kTextHeight; ++y) {
    for (int32_t x = 0; x < kTextWidth; ++x) {
      std::vector<detail::Stroke> near;
      for (const detail::Stroke& stroke : strokes) {
        const double reach = stroke.width / 2 + look.outlineWidth + 1;
        if (x + 1 >= std::min(stroke.x0, stroke.x1) - reach &&
            x <= std::max(stroke.x0, stroke.x1) + reach &&
            y + 1 >= std::min(stroke.y0, stroke.y1) - reach &&
            y <= std::max(stroke.y0, stroke.y1) + reach) {
          near.push_back(stroke);
        }
      }
      double sums[4] = {0, 0, 0, 0};  // premultiplied by coverage
      for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
          const double px = x + (sx + 0.5) / 8;
          const double py = y + (sy + 0.5) / 8;
          bool fill = false;
          bool outline = false;
          for (const detail::Stroke& stroke : near) {
            fill = fill || detail::Inside(stroke, px, py, 0);
            outline = outline || detail::Inside(stroke, px, py, look.outlineWidth);
          }
          const Rgba* ink = fill       ? (px < look.splitColumn ? &look.fill : &look.fillRight)
                            : outline  ? &look.outline
                            : look.box ? &*look.box
                                       : nullptr;
          if (ink == nullptr) continue;
          const double alpha = ink->a / 255.0;
          sums[0] += ink->r * alpha;
          sums[1] += ink->g * alpha;
          sums[2] += ink->b * alpha;
          sums[3] += alpha;
        }
      }
      if (sums[3] == 0) continue;
      image.Set(
          x, y,
          {detail::Level(sums[0] / sums[3]), detail::Level(sums[1] / sums[3]),
           detail::Level(sums[2] / sums[3]), detail::Level(sums[3] / 64 * 255 * look.opacity)});
    }
  }
  return image;
}

}  // namespace xsub::reduce::test

#endif  // XSUB_TESTS_REDUCE_TEXT_FIXTURE_H_
