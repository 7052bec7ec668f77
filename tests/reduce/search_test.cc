// The fast search and the exhaustive one on a case whose best palette is known by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "reduce/exhaustive_search.h"
#include "rgba_fixture.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using test::IndexRows;
using test::RgbaImage;

TEST(PaletteSearch, MergesTheTwoNearestOfFourColours) {
  // Ten pixels each of black, white and red, one of (250, 0, 0): with three colours, the lone
  // dark red joins red, whose mean (10 * 255 + 250) / 11 = 254.5 rounds to 255; 254 would err by
  // 10 * 1 + 16 = 26 against 25 for 255.
  const RgbaImage image = RgbaImage::Draw({"kkkkkwwwww", "kkkkkwwwww", "rrrrrrrrrr", "d........."},
                                          {{'k', {0, 0, 0, 255}},
                                           {'w', {255, 255, 255, 255}},
                                           {'r', {255, 0, 0, 255}},
                                           {'d', {250, 0, 0, 255}},
                                           {'.', {0, 0, 0, 0}}});
  const Palette expected = {Color{0, 0, 0}, Color{255, 0, 0}, Color{255, 255, 255}};
  for (const bool exhaustive : {false, true}) {
    const Result<Reduction> reduced =
        exhaustive ? ReduceExhaustively(image.View()) : Reduce(image.View());
    ASSERT_TRUE(reduced.ok());
    Palette sorted = reduced->colors;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected) << (exhaustive ? "exhaustive" : "fast");
    const std::vector<std::string> rows = IndexRows(*reduced);
    EXPECT_EQ(rows[3][0], rows[2][0]) << "the lone dark red takes red's index";
  }
}

}  // namespace
}  // namespace xsub::reduce
