#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ink_colours.h"
#include "rgba_fixture.h"
#include "text_fixture.h"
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

// Text in white, and in the colours of one line each among many white ones, outlined in black:
// up to three text colours each keep an entry; a fourth is told as lost where it is.
TEST(SharedPalette, KeepsAnEntryForAColourOfFewImages) {
  const test::Rgba white = {255, 255, 255, 255};
  const struct {
    const char* name;
    std::vector<test::Rgba> others;
    std::size_t lost;  // images with a lost text ink
  } cases[] = {
      {"a yellow line", {{255, 255, 0, 255}}, 0},
      {"a yellow line and a cyan one", {{255, 255, 0, 255}, {0, 255, 255, 255}}, 1},
  };
  for (const auto& c : cases) {
    std::vector<test::RgbaImage> images;
    for (int i = 0; i < 12; ++i) {
      test::TextLook look;
      look.fill = look.fillRight = white;
      look.left = 4.3 + i * 0.37;
      images.push_back(test::DrawText(look));
    }
    for (const test::Rgba& other : c.others) {
      test::TextLook look;
      look.fill = look.fillRight = other;
      images.push_back(test::DrawText(look));
    }
    SharedPalette shared;
    for (const test::RgbaImage& image : images) ASSERT_TRUE(shared.Add(image.View()).ok());
    const Palette palette = shared.Build();
    EXPECT_TRUE(test::HoldsColour(palette, {255, 255, 255})) << c.name;
    EXPECT_TRUE(test::HoldsColour(palette, {0, 0, 0})) << c.name;
    if (c.lost == 0) {
      EXPECT_TRUE(test::HoldsColour(palette, {255, 255, 0})) << c.name;
    }
    std::size_t lost = 0;
    for (const test::RgbaImage& image : images) {
      const Result<Reduction> reduced = Reduce(image.View(), {palette, false});
      ASSERT_TRUE(reduced.ok());
      lost += std::any_of(reduced->inksLost.begin(), reduced->inksLost.end(),
                          [](const Ink& ink) { return ink.text; });
    }
    EXPECT_EQ(lost, c.lost) << c.name;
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
