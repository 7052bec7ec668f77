/*
 * Checks one palette built from several images. Images go in through Add, Build turns what was
 * gathered into three colours, and Reduce then takes that palette as given, with ScoreReduction
 * measuring the loss. Fully transparent and refused images must leave the palette unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "rgba_fixture.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using test::IndexRows;
using test::RgbaImage;

TEST(SharedPalette, ServesEveryImageOfATrack) {
  // White on black in one subtitle, yellow on black in the next: alone, each needs two colours;
  // together, three, and each image keeps its own exactly.
  const RgbaImage white = RgbaImage::Draw({"kkkk", "kwwk", "kkkk"},
                                          {{'k', {0, 0, 0, 255}}, {'w', {255, 255, 255, 255}}});
  const RgbaImage yellow =
      RgbaImage::Draw({"kkk.", "kyk.", "kkk."},
                      {{'k', {0, 0, 0, 255}}, {'y', {255, 230, 0, 255}}, {'.', {0, 0, 0, 0}}});
  SharedPalette shared;
  ASSERT_TRUE(shared.Add(white.View()).ok());
  ASSERT_TRUE(shared.Add(yellow.View()).ok());
  Palette palette = shared.Build();
  // Only a copy is sorted, because the order Build returns is not part of this check; the palette
  // itself goes on to Reduce unsorted.
  Palette sorted = palette;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (Palette{Color{0, 0, 0}, Color{255, 230, 0}, Color{255, 255, 255}}));

  for (const RgbaImage* image : {&white, &yellow}) {
    const Result<Reduction> reduced = Reduce(image->View(), {palette, false});
    ASSERT_TRUE(reduced.ok());
    // Compared in order, since the indices scored below refer to positions in this palette.
    EXPECT_EQ(reduced->colors, palette);
    const Result<Score> score = ScoreReduction(image->View(), reduced->indices, palette);
    ASSERT_TRUE(score.ok());
    EXPECT_EQ(score->psnr, kPerfectPsnr);
  }
}

TEST(SharedPalette, IsBlackUntilAnImageShowsSomething) {
  SharedPalette shared;
  const Palette black{};
  EXPECT_EQ(shared.Build(), black);
  // The constructor sets each pixel to alpha 0, so Add succeeds yet contributes no colour.
  RgbaImage transparent(3, 3);
  ASSERT_TRUE(shared.Add(transparent.View()).ok());
  EXPECT_EQ(shared.Build(), black);
}

TEST(SharedPalette, ARefusedImageCountsForNothing) {
  RgbaImage red(2, 2);
  red.Fill({255, 0, 0, 255});
  SharedPalette shared;
  ASSERT_TRUE(shared.Add(red.View()).ok());
  RgbaImage blue(2, 2);
  blue.Fill({0, 0, 255, 255});
  Image shortStride = blue.View();
  // A row of 2 pixels needs 8 bytes, so 7 is one too few.
  shortStride.stride = 7;
  ASSERT_FALSE(shared.Add(shortStride).ok());
  // Had the refused image counted, blue would fill an entry that is black here.
  EXPECT_EQ(shared.Build(), (Palette{Color{255, 0, 0}, Color{0, 0, 0}, Color{0, 0, 0}}));
}

}  // namespace
}  // namespace xsub::reduce
