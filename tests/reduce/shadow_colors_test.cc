// A box or shadow that cannot keep its own colour is drawn dark or hidden, never in a colour of
// the text of another hue.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text_fixture.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using test::Rgba;
using test::TextLook;

// Red and green fills with a white outline take the three entries; the box behind them has none.
TEST(ShadowColors, ABoxWithoutAnEntryIsHiddenOrDark) {
  struct Case {
    const char* name;
    Rgba box;
    Rgba outline;
    int mostLevel;  // the brightest channel a box pixel may show
  };
  const Case cases[] = {
      {"black at 50 %, white outline", {0, 0, 0, 128}, {255, 255, 255, 255}, 0x50},
      {"dark blue at 60 %, white outline", {20, 20, 90, 153}, {255, 255, 255, 255}, 0x50},
      // With a black outline the box may take the outline's black, which is dark.
      {"black at 50 %, black outline", {0, 0, 0, 128}, {0, 0, 0, 255}, 0x50},
      // A box of the text's own colour may show in it.
      {"white at 50 %, white outline", {255, 255, 255, 128}, {255, 255, 255, 255}, 255},
  };
  for (const Case& c : cases) {
    TextLook look;
    look.fill = {255, 0, 0, 255};
    look.fillRight = {0, 255, 0, 255};
    look.splitColumn = 70;
    look.outline = c.outline;
    look.box = c.box;
    const test::RgbaImage image = test::DrawText(look);
    const Result<Reduction> reduced = Reduce(image.View());
    ASSERT_TRUE(reduced.ok());
    const Image view = image.View();
    std::size_t boxPixels = 0;
    std::size_t tooBright = 0;
    for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
      const uint8_t* const pixel = view.rgba + i * 4;
      if (pixel[0] != c.box.r || pixel[1] != c.box.g || pixel[2] != c.box.b ||
          pixel[3] != c.box.a) {
        continue;
      }
      ++boxPixels;
      const uint8_t index = reduced->indices[i];
      if (index == 0) continue;
      const Color& shown = reduced->colors[index - 1u];
      tooBright += *std::max_element(shown.begin(), shown.end()) > c.mostLevel;
    }
    EXPECT_GT(boxPixels, 1000u) << c.name;
    EXPECT_EQ(tooBright, 0u) << c.name;
  }
}

}  // namespace
}  // namespace xsub::reduce
