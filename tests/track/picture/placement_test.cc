// Cropping, placing in a frame and drawing back at a place: every pixel lands where it was meant
// to, and nothing outside the frame is written.
#include "xsub/track/placement.hpp"

#include <gtest/gtest.h>

#include <string>

namespace xsub::track {
namespace {

using H = Alignment::Horizontal;
using V = Alignment::Vertical;

struct Picture {
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> indices;
};

// Where PlaceInFrame puts the picture; a failure fails the test.
Position Placed(const ScreenFrame& frame, const Alignment& alignment, const Margin& margin,
                uint32_t width, uint32_t height) {
  const Result<Position> placed = PlaceInFrame(frame, alignment, margin, width, height);
  EXPECT_TRUE(placed) << placed.error().message;
  return placed ? *placed : Position{};
}

// The message of PlaceInFrame's failure, or "" when it places the picture.
std::string Refusal(const ScreenFrame& frame, const Alignment& alignment, const Margin& margin,
                    uint32_t width, uint32_t height) {
  const Result<Position> placed = PlaceInFrame(frame, alignment, margin, width, height);
  if (placed) return "";
  EXPECT_EQ(placed.error().code, Errc::kPositionOutOfRange);
  return placed.error().message;
}

TEST(Placement, FindsTheBoxOfEveryPixelThatIsNotTransparent) {
  const struct {
    const char* name;
    Picture picture;
    uint32_t left, top, width, height;
  } cases[] = {
      {"nothing to cut", Picture{2, 2, {1, 2, 3, 1}}, 0, 0, 2, 2},
      {"a border on every side", Picture{4, 4, {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0}}, 1,
       1, 2, 2},
      {"one pixel in a corner", Picture{3, 2, {0, 0, 0, 0, 0, 2}}, 2, 1, 1, 1},
      {"pixels that span the box only together", Picture{3, 3, {0, 1, 0, 0, 0, 0, 3, 0, 0}}, 0, 0,
       2, 3},
      {"every pixel transparent", Picture{3, 2, {0, 0, 0, 0, 0, 0}}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const CropBox box = FindDrawnBox(c.picture.indices, c.picture.width, c.picture.height);
    EXPECT_EQ(box.left, c.left) << c.name;
    EXPECT_EQ(box.top, c.top) << c.name;
    EXPECT_EQ(box.width, c.width) << c.name;
    EXPECT_EQ(box.height, c.height) << c.name;
  }
}

TEST(Placement, CutKeepsThePixelsOfTheBox) {
  // 4 x 3 with rows 0 1 2 0 / 0 3 1 0 / 0 0 0 0: the box is 1, 0, 2 x 2.
  const std::vector<uint8_t> picture = {0, 1, 2, 0, 0, 3, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(Cut(picture, 4, CropBox{1, 0, 2, 2}), (std::vector<uint8_t>{1, 2, 3, 1}));
  EXPECT_EQ(Cut(picture, 4, CropBox{2, 1, 1, 2}), (std::vector<uint8_t>{1, 0}));
}

TEST(Placement, PlacesAPictureAtEachOfTheNinePlacesOfAFrame) {
  // A 100 x 20 picture in a 1920 x 1080 frame, margins 10 across and 30 up and down.
  const Margin margin = {10, 30};
  const struct {
    Alignment alignment;
    Position at;
  } cases[] = {
      {{H::kLeft, V::kTop}, {10, 30}},         {{H::kCentre, V::kTop}, {910, 30}},
      {{H::kRight, V::kTop}, {1810, 30}},      {{H::kLeft, V::kMiddle}, {10, 530}},
      {{H::kCentre, V::kMiddle}, {910, 530}},  {{H::kRight, V::kMiddle}, {1810, 530}},
      {{H::kLeft, V::kBottom}, {10, 1030}},    {{H::kCentre, V::kBottom}, {910, 1030}},
      {{H::kRight, V::kBottom}, {1810, 1030}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Placed({1920, 1080}, c.alignment, margin, 100, 20), c.at)
        << static_cast<int>(c.alignment.horizontal) << ","
        << static_cast<int>(c.alignment.vertical);
  }
}

TEST(Placement, CentresWithTheOddPixelToTheRightAndBelow) {
  const struct {
    const char* name;
    uint32_t frame, size;
    int32_t at;
  } cases[] = {
      {"room of 3 puts 1 before and 2 after", 10, 7, 1},
      {"a picture 1 wider than the frame starts 1 before it", 10, 11, -1},
      {"a picture 3 wider starts 2 before it", 10, 13, -2},
      {"a picture 2 wider starts 1 before it", 10, 12, -1},
  };
  for (const auto& c : cases) {
    const Alignment centre = {H::kCentre, V::kMiddle};
    EXPECT_EQ(Placed({c.frame, c.frame}, centre, {}, c.size, c.size), (Position{c.at, c.at}))
        << c.name;
  }
}

TEST(Placement, RefusesAPlaceOutsideWhatAPacketHolds) {
  // Flush right in the widest frame is fine; a margin larger than the frame goes below -32768.
  EXPECT_EQ(Placed({65535, 2}, {H::kRight, V::kTop}, {}, 1, 2), (Position{65534, 0}));
  EXPECT_EQ(Placed({2, 2}, {H::kLeft, V::kTop}, {65535, 0}, 2, 2), (Position{65535, 0}));
  EXPECT_EQ(Placed({100, 2}, {H::kRight, V::kTop}, {32768 + 98, 0}, 2, 2), (Position{-32768, 0}));
  EXPECT_EQ(Refusal({100, 2}, {H::kRight, V::kTop}, {32768 + 99, 0}, 2, 2),
            "a 2 x 2 picture in a 100 x 2 frame goes to -32769,0, outside the -32768 to 65535 a "
            "packet holds");
  EXPECT_EQ(Refusal({2, 2}, {H::kLeft, V::kTop}, {65536, 0}, 2, 2),
            "a 2 x 2 picture in a 2 x 2 frame goes to 65536,0, outside the -32768 to 65535 a "
            "packet holds");
  EXPECT_EQ(Refusal({1920, 1080}, {H::kCentre, V::kBottom}, {0, 40000}, 100, 20),
            "a 100 x 20 picture in a 1920 x 1080 frame goes to 910,-38940, outside the "
            "-32768 to 65535 a packet holds");
}

TEST(Placement, ReadsStoredPositionsOfHalfTheRangeAndMoreAsNegative) {
  EXPECT_EQ(ScreenPosition(0), 0);
  EXPECT_EQ(ScreenPosition(32767), 32767);
  EXPECT_EQ(ScreenPosition(32768), -32768);
  EXPECT_EQ(ScreenPosition(65531), -5);
  EXPECT_EQ(ScreenPosition(65535), -1);
}

TEST(Placement, DrawsAPictureInAFrameAndDropsWhatFallsOutside) {
  // 2 x 2 picture 1 2 / 3 1 in a 4 x 3 frame.
  const std::vector<uint8_t> picture = {1, 2, 3, 1};
  const struct {
    const char* name;
    Position at;
    std::vector<uint8_t> frame;
  } cases[] = {
      {"inside", {1, 1}, {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 1, 0}},
      {"at the corner", {0, 0}, {1, 2, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0}},
      {"half past the right edge", {3, 0}, {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0}},
      {"half above and left of the frame", {-1, -1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"past the bottom edge", {0, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0}},
      {"wholly outside", {4, 0}, std::vector<uint8_t>(12, 0)},
      {"far outside, to the left", {-30000, 1}, std::vector<uint8_t>(12, 0)},
      {"far outside, below", {0, 65535}, std::vector<uint8_t>(12, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DrawInFrame(picture, 2, 2, c.at, {4, 3}), c.frame) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
