// A fade must fade as a whole: at every opacity the text shows or hides as a shape, never as
// the stripes of pixels of one value that take different indices from line to line.
#include <gtest/gtest.h>

#include <map>

#include "text_fixture.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using test::DrawText;
using test::TextLook;

struct Spread {
  std::size_t valuesWithTwoIndices = 0;
  std::size_t visible = 0;  // pixels at least 40 % opaque
  std::size_t visibleHidden = 0;
};

Spread Measure(const test::RgbaImage& image, const Reduction& reduced) {
  const Image view = image.View();
  std::map<uint32_t, uint8_t> indexOf;
  std::map<uint32_t, bool> parted;
  Spread spread;
  for (int32_t y = 0; y < view.height; ++y) {
    for (int32_t x = 0; x < view.width; ++x) {
      const uint8_t* pixel =
          view.rgba + static_cast<std::size_t>(y) * view.stride + static_cast<std::size_t>(x) * 4;
      if (pixel[3] == 0) continue;
      const uint32_t key =
          uint32_t{pixel[0]} << 24 | uint32_t{pixel[1]} << 16 | uint32_t{pixel[2]} << 8 | pixel[3];
      const uint8_t index = reduced.indices[static_cast<std::size_t>(y * view.width + x)];
      const auto [at, fresh] = indexOf.emplace(key, index);
      if (!fresh && at->second != index) parted[key] = true;
      if (pixel[3] >= 102) {
        ++spread.visible;
        if (index == 0) ++spread.visibleHidden;
      }
    }
  }
  spread.valuesWithTwoIndices = parted.size();
  return spread;
}

TEST(Fade, GivesPixelsOfOneValueOneIndexAtEveryOpacity) {
  for (const double opacity : {0.2, 0.35, 0.45, 0.55, 0.75, 1.0}) {
    for (const bool dark : {false, true}) {
      TextLook look;
      look.opacity = opacity;
      if (dark) look.outline = {40, 40, 120, 255};
      const test::RgbaImage image = DrawText(look);
      const Result<Reduction> reduced = Reduce(image.View());
      ASSERT_TRUE(reduced.ok());
      const Spread spread = Measure(image, *reduced);
      EXPECT_EQ(spread.valuesWithTwoIndices, 0u) << "opacity " << opacity << " dark " << dark;
      // Of what is at least 40 % opaque, next to nothing goes.
      EXPECT_LE(spread.visibleHidden * 50, spread.visible)
          << "opacity " << opacity << " dark " << dark << ": " << spread.visibleHidden << " of "
          << spread.visible << " hidden";
    }
  }
}

}  // namespace
}  // namespace xsub::reduce
