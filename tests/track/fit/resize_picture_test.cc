#include "track/fit/resize_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace xsub::track {
namespace {

RgbaPicture Filled(int32_t width, int32_t height, std::array<uint8_t, 4> pixel) {
  RgbaPicture picture{width, height,
                      std::vector<uint8_t>(static_cast<std::size_t>(width * height) * 4)};
  for (std::size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = pixel[i % 4];
  return picture;
}

FitGeometry Geometry(ScreenFrame source, ScreenFrame target) {
  VideoFit fit;
  fit.frame = target;
  return PlanFit(fit, source);
}

uint8_t AlphaAt(const ResizedPicture& resized, int32_t x, int32_t y) {
  x -= resized.left;
  y -= resized.top;
  if (x < 0 || y < 0 || x >= resized.picture.width || y >= resized.picture.height) return 0;
  return resized.picture.rgba[static_cast<std::size_t>(y * resized.picture.width + x) * 4 + 3];
}

// Where a filled box lands, in target pixels, and how much of it each edge pixel covers.
TEST(ResizePicture, PutsABoxWhereTheScaleSays) {
  const struct {
    const char* name;
    ScreenFrame target;
    // The first and last target pixels wholly inside the box.
    int32_t insideLeft, insideTop, insideRight, insideBottom;
    // The filter's reach: three pixels of the coarser grid, in target pixels.
    int32_t reach;
    // The least alpha of a pixel at the box's edge (a corner's, on both): shrinking blurs an
    // edge over less than a target pixel, enlarging over a source pixel.
    int32_t edge;
  } cases[] = {
      // 810..1110 x 960..1020 times 2/3: 540..740 x 640..680, on whole pixels.
      {"720p", {1280, 720}, 540, 640, 739, 679, 3, 224},
      // x times 3/8: 303.75..416.25; y times 8/15: 512..544.
      {"576 lines", {720, 576}, 304, 512, 415, 543, 3, 224},
      // Times 2: 1620..2220 x 1920..2040.
      {"2160p", {3840, 2160}, 1620, 1920, 2219, 2039, 6, 150},
  };
  const RgbaPicture box = Filled(300, 60, {255, 255, 255, 255});
  for (const auto& c : cases) {
    const ResizedPicture resized = ResizePicture(box, 810, 960, Geometry({1920, 1080}, c.target));
    // A pixel wholly inside takes some of the filter's reach beyond the edge when it borders it.
    const auto expected = [&](int32_t x, int32_t y) {
      const bool edge =
          x == c.insideLeft || x == c.insideRight || y == c.insideTop || y == c.insideBottom;
      return edge ? c.edge : 250;
    };
    for (const int32_t y : {c.insideTop, c.insideTop + 1, (c.insideTop + c.insideBottom) / 2,
                            c.insideBottom - 1, c.insideBottom}) {
      for (const int32_t x : {c.insideLeft, c.insideLeft + 1, (c.insideLeft + c.insideRight) / 2,
                              c.insideRight - 1, c.insideRight}) {
        EXPECT_GE(AlphaAt(resized, x, y), expected(x, y)) << c.name << " at " << x << "," << y;
      }
      // The filter rings a little past a hard edge, never by much.
      EXPECT_LE(AlphaAt(resized, c.insideLeft - 2, y), 20) << c.name << " left of " << y;
      EXPECT_LE(AlphaAt(resized, c.insideRight + 2, y), 20) << c.name << " right of " << y;
    }
    EXPECT_LE(AlphaAt(resized, c.insideLeft, c.insideTop - 2), 20) << c.name;
    EXPECT_LE(AlphaAt(resized, c.insideLeft, c.insideBottom + 2), 20) << c.name;
    // Nothing beyond the filter's reach, a pixel more where the edge cuts one.
    EXPECT_GE(resized.left, c.insideLeft - c.reach - 1) << c.name;
    EXPECT_GE(resized.top, c.insideTop - c.reach - 1) << c.name;
    EXPECT_LE(resized.left + resized.picture.width, c.insideRight + c.reach + 2) << c.name;
    EXPECT_LE(resized.top + resized.picture.height, c.insideBottom + c.reach + 2) << c.name;
  }
}

TEST(ResizePicture, CoversAPixelCutByTheEdgeInProportion) {
  // 303.75 leaves a quarter of target pixel 303 in the box, and 416.25 a quarter of 416.
  const ResizedPicture resized = ResizePicture(Filled(300, 60, {255, 255, 255, 255}), 810, 960,
                                               Geometry({1920, 1080}, {720, 576}));
  EXPECT_NEAR(AlphaAt(resized, 303, 528), 64, 24);
  EXPECT_NEAR(AlphaAt(resized, 416, 528), 64, 24);
}

TEST(ResizePicture, KeepsALineOnePixelWideAtAThird) {
  // One row of a 1920-pixel frame shrunk to 640: a third of the row's light in each target
  // pixel of the row it falls in, wherever it lies within the three source rows.
  for (int32_t row = 300; row < 303; ++row) {
    const ResizedPicture resized = ResizePicture(Filled(900, 1, {255, 255, 255, 255}), 510, row,
                                                 Geometry({1920, 1080}, {640, 360}));
    for (int32_t x = 175; x < 465; x += 7) {
      uint8_t strongest = 0;
      for (int32_t y = 98; y < 103; ++y) strongest = std::max(strongest, AlphaAt(resized, x, y));
      EXPECT_GE(strongest, 64) << "row " << row << ", column " << x;
    }
  }
}

TEST(ResizePicture, ShrinksOnPremultipliedAlpha) {
  // Half-transparent red beside transparent black: a straight resize would darken the edge.
  RgbaPicture picture = Filled(60, 30, {255, 0, 0, 128});
  const ResizedPicture resized =
      ResizePicture(picture, 101, 101, Geometry({1920, 1080}, {720, 576}));
  ASSERT_GT(resized.picture.width, 0);
  for (std::size_t i = 0; i < resized.picture.rgba.size(); i += 4) {
    const uint8_t* pixel = resized.picture.rgba.data() + i;
    if (pixel[3] < 8) continue;  // too faint for its colour to be told to the unit
    EXPECT_GE(pixel[0], 240) << "pixel " << i / 4 << " alpha " << int{pixel[3]};
    EXPECT_LE(pixel[1], 8) << "pixel " << i / 4;
    EXPECT_LE(pixel[2], 8) << "pixel " << i / 4;
  }
}

TEST(ResizePicture, GivesNothingForAPictureThatResizesToNothing) {
  const struct {
    const char* name;
    RgbaPicture picture;
    int64_t left, top;
  } cases[] = {
      {"a faint pixel shrunk to an eighth", Filled(1, 1, {255, 255, 255, 1}), 100, 100},
      {"transparent all over", Filled(40, 20, {255, 255, 255, 0}), 100, 100},
      {"no pixels", RgbaPicture{}, 100, 100},
      {"outside the frame", Filled(40, 20, {255, 255, 255, 255}), 3000, 100},
  };
  for (const auto& c : cases) {
    const ResizedPicture resized =
        ResizePicture(c.picture, c.left, c.top, Geometry({1920, 1080}, {240, 135}));
    EXPECT_EQ(resized.picture.width, 0) << c.name;
    EXPECT_EQ(resized.picture.height, 0) << c.name;
    EXPECT_TRUE(resized.picture.rgba.empty()) << c.name;
  }
}

TEST(ResizePicture, CutsWhatLandsOutsideTheTargetFrame) {
  const struct {
    const char* name;
    ScreenFrame source;
    ScreenFrame target;
    int64_t left, top;
  } cases[] = {
      {"over the bottom right corner", {1920, 1080}, {1280, 720}, 1800, 1000},
      {"over the top left corner", {1920, 1080}, {1280, 720}, -30, -30},
      {"an odd frame", {1920, 1080}, {1279, 719}, 1800, 1000},
      // The smallest source a frame of one pixel is made from; the picture reaches past it.
      {"a frame of one pixel", {16, 16}, {1, 1}, 0, 0},
  };
  for (const auto& c : cases) {
    const ResizedPicture resized = ResizePicture(Filled(300, 200, {0, 0, 255, 255}), c.left, c.top,
                                                 Geometry(c.source, c.target));
    ASSERT_GT(resized.picture.width, 0) << c.name;
    EXPECT_GE(resized.left, 0) << c.name;
    EXPECT_GE(resized.top, 0) << c.name;
    EXPECT_LE(resized.left + resized.picture.width, int64_t{c.target.width}) << c.name;
    EXPECT_LE(resized.top + resized.picture.height, int64_t{c.target.height}) << c.name;
    EXPECT_EQ(resized.picture.rgba.size(),
              static_cast<std::size_t>(resized.picture.width * resized.picture.height) * 4)
        << c.name;
  }
}

// A shrink past a sixteenth, made in steps, puts a picture where one resize would and keeps
// it showing: a box a thirtieth of its size, a frame's whole sign in one pixel.
TEST(ResizePicture, ShrinksPastASixteenthInSteps) {
  const RgbaPicture box = Filled(600, 300, {255, 255, 255, 255});
  // 660..1260 x 390..690 a thirtieth: 22..42 x 13..23.
  const ResizedPicture small = ResizePicture(box, 660, 390, Geometry({1920, 1080}, {64, 36}));
  EXPECT_GE(small.left, 20);
  EXPECT_LE(small.left, 22);
  EXPECT_GE(small.top, 11);
  EXPECT_LE(small.top, 13);
  EXPECT_GE(small.left + small.picture.width, 42);
  EXPECT_LE(small.left + small.picture.width, 44);
  EXPECT_GE(small.top + small.picture.height, 23);
  EXPECT_LE(small.top + small.picture.height, 25);
  for (const int32_t x : {23, 32, 40}) {
    for (const int32_t y : {14, 18, 21}) EXPECT_GE(AlphaAt(small, x, y), 240) << x << "," << y;
  }
  const uint8_t* white = small.picture.rgba.data() + (5 * small.picture.width + 10) * 4;
  EXPECT_GE(white[0], 250);
  // A sign over the whole frame is its one pixel, white, above half opaque (the filter reaches
  // past the frame's edge, where nothing is drawn, as at any edge).
  const ResizedPicture whole =
      ResizePicture(Filled(1920, 1080, {255, 255, 255, 255}), 0, 0, Geometry({1920, 1080}, {1, 1}));
  ASSERT_EQ(whole.picture.width, 1);
  ASSERT_EQ(whole.picture.height, 1);
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.top, 0);
  EXPECT_GE(whole.picture.rgba[3], 128);
  EXPECT_GE(whole.picture.rgba[0], 250);
  // The same from a frame of 8192 x 4320: four steps, the first in bands.
  const ResizedPicture huge = ResizePicture(Filled(1200, 800, {0, 0, 255, 255}), 3500, 1800,
                                            Geometry({8192, 4320}, {64, 34}));
  ASSERT_GT(huge.picture.width, 0);
  EXPECT_GE(AlphaAt(huge, 31, 16), 200);
  EXPECT_EQ(AlphaAt(huge, 5, 5), 0);
}

// A picture of soft colours and hard edges, different in every row: what a band of rows gets
// wrong shows at the band's edges.
RgbaPicture Patterned(int32_t width, int32_t height, bool grey) {
  RgbaPicture picture{
      width, height,
      std::vector<uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)};
  uint32_t state = 12345;
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    state = state * 1103515245u + 12345u;
    const auto value = static_cast<uint8_t>(state >> 16);
    const std::size_t y = i / 4 / static_cast<std::size_t>(width);
    picture.rgba[i] = value;
    picture.rgba[i + 1] = grey ? value : static_cast<uint8_t>(value ^ y);
    picture.rgba[i + 2] = grey ? value : static_cast<uint8_t>(255 - value);
    picture.rgba[i + 3] = (y / 7) % 3 == 0 ? 0 : static_cast<uint8_t>(value | 0x80);
  }
  return picture;
}

// A window past the whole planes' size is filled and resized in bands of rows (an 8192 x 4320
// picture once held four planes of its size beside it): the same pixels as the whole planes,
// shrunk, enlarged, grey or not, a band's edge anywhere.
TEST(ResizePicture, MakesTheSameBytesInBandsAsWhole) {
  const struct {
    ScreenFrame source;
    ScreenFrame target;
    int32_t width, height, left, top;
  } cases[] = {
      {{1920, 1080}, {1280, 720}, 700, 300, 600, 700},
      {{1920, 1080}, {720, 576}, 1000, 520, 10, 500},
      {{1920, 1080}, {3840, 2160}, 333, 411, 1500, 601},
      {{8192, 4320}, {1280, 720}, 1100, 1000, 0, 3000},
      {{720, 480}, {720, 576}, 720, 480, 0, 0},
  };
  for (const auto& c : cases) {
    for (const bool grey : {false, true}) {
      const RgbaPicture picture = Patterned(c.width, c.height, grey);
      const FitGeometry geometry = Geometry(c.source, c.target);
      const ResizedPicture whole = ResizePicture(picture, c.left, c.top, geometry);
      const ResizedPicture banded = ResizePicture(picture, c.left, c.top, geometry, 0);
      const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " to " +
                               std::to_string(c.target.width) + (grey ? ", grey" : "");
      ASSERT_GT(whole.picture.width, 0) << what;
      EXPECT_EQ(banded.left, whole.left) << what;
      EXPECT_EQ(banded.top, whole.top) << what;
      EXPECT_EQ(banded.picture.width, whole.picture.width) << what;
      EXPECT_EQ(banded.picture.height, whole.picture.height) << what;
      EXPECT_TRUE(banded.picture.rgba == whole.picture.rgba) << what;
    }
  }
}

TEST(DrawnBox, FindsThePixelsAboveZeroAlpha) {
  RgbaPicture picture = Filled(5, 4, {9, 9, 9, 0});
  picture.rgba[(1 * 5 + 2) * 4 + 3] = 1;
  picture.rgba[(2 * 5 + 3) * 4 + 3] = 255;
  EXPECT_EQ(DrawnBox(picture), (PixelBox{2, 1, 2, 2}));
  EXPECT_EQ(DrawnBox(Filled(5, 4, {9, 9, 9, 0})), PixelBox{});
}

}  // namespace
}  // namespace xsub::track
