#include "track/fit/picture_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "track/fit/picture_parts.h"

namespace xsub::track {
namespace {

RgbaPicture Opaque(int32_t width, int32_t height) {
  RgbaPicture picture{width, height,
                      std::vector<uint8_t>(static_cast<std::size_t>(width * height) * 4, 255)};
  return picture;
}

TimedPicture At(int32_t left, int32_t top, RgbaPicture picture) {
  TimedPicture timed;
  timed.startMs = 1000;
  timed.endMs = 2000;
  timed.left = left;
  timed.top = top;
  timed.picture = std::move(picture);
  return timed;
}

// Indices 1 in rows of the row's number, so that a cut shows which rows stay.
IndexedPicture Exact(int32_t width, int32_t height) {
  IndexedPicture exact;
  exact.width = width;
  exact.height = height;
  exact.colors = {Color{255, 255, 255}, Color{0, 0, 0}, Color{9, 9, 9}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) exact.indices.push_back(static_cast<uint8_t>(1 + y % 3));
  }
  return exact;
}

TimedPicture ExactAt(int32_t left, int32_t top, IndexedPicture exact) {
  TimedPicture timed = At(left, top, RgbaPicture{exact.width, exact.height, {}});
  timed.exact = std::move(exact);
  return timed;
}

VideoFit Cropped(std::optional<ScreenFrame> frame = std::nullopt) {
  VideoFit fit;
  fit.videoCrop = VideoCrop{1920, 800, 0, 140};
  fit.frame = frame;
  return fit;
}

TEST(PictureFit, MovesAPictureBelowTheCropInsideIt) {
  const PictureFit stage(Cropped(), {1920, 1080});
  const struct {
    const char* name;
    TimedPicture timed;
    int32_t left, top;
    std::size_t moved;
  } cases[] = {
      // 950 - 140 = 810 in the area, its bottom 870 past 800: up to 800 - 16 - 60.
      {"below the crop", At(400, 950, Opaque(1120, 60)), 400, 724, 1},
      {"inside the crop", At(400, 500, Opaque(1120, 60)), 400, 360, 0},
      // 100 - 140 is 40 above the area: down to the margin, 16.
      {"above the crop", At(400, 100, Opaque(1120, 60)), 400, 16, 1},
      {"an exact picture below it", ExactAt(400, 950, Exact(1120, 60)), 400, 724, 1},
  };
  for (const auto& c : cases) {
    FitTally tally;
    const bool exact = c.timed.exact.has_value();
    const std::optional<TimedPicture> fitted = stage.Apply(c.timed, tally);
    ASSERT_TRUE(fitted) << c.name;
    EXPECT_EQ(fitted->left, c.left) << c.name;
    EXPECT_EQ(fitted->top, c.top) << c.name;
    EXPECT_EQ(tally.moved, c.moved) << c.name;
    EXPECT_EQ(fitted->exact.has_value(), exact) << c.name << ": exact stays exact unresized";
    EXPECT_EQ(fitted->picture.width, 1120) << c.name;
    EXPECT_EQ(fitted->picture.height, 60) << c.name;
    if (!exact) {
      EXPECT_EQ(fitted->picture.rgba, c.timed.picture.rgba) << c.name;
    }
  }
}

// Opaque boxes of their own shade (index 1 + shade % 3 in the exact form), in one picture over
// their union, as a reader composes a display set of two windows.
struct Box {
  int32_t left, top, width, height;
  uint8_t shade;
};

TimedPicture Composed(const std::vector<Box>& boxes, bool exact) {
  int32_t left = boxes.front().left, top = boxes.front().top, right = left, bottom = top;
  for (const Box& box : boxes) {
    left = std::min(left, box.left);
    top = std::min(top, box.top);
    right = std::max(right, box.left + box.width);
    bottom = std::max(bottom, box.top + box.height);
  }
  const int32_t width = right - left;
  const int32_t height = bottom - top;
  RgbaPicture picture{width, height,
                      std::vector<uint8_t>(static_cast<std::size_t>(width * height) * 4)};
  IndexedPicture indexed = Exact(width, height);
  std::fill(indexed.indices.begin(), indexed.indices.end(), 0);
  for (const Box& box : boxes) {
    for (int32_t y = box.top - top; y < box.top - top + box.height; ++y) {
      for (int32_t x = box.left - left; x < box.left - left + box.width; ++x) {
        const auto at = static_cast<std::size_t>(y * width + x);
        std::fill_n(picture.rgba.begin() + static_cast<std::ptrdiff_t>(at * 4), 3, box.shade);
        picture.rgba[at * 4 + 3] = 255;
        indexed.indices[at] = static_cast<uint8_t>(1 + box.shade % 3);
      }
    }
  }
  return exact ? ExactAt(left, top, std::move(indexed)) : At(left, top, std::move(picture));
}

TEST(PictureFit, MovesEachPartOfAPictureInsideTheCropOnItsOwn) {
  const PictureFit stage(Cropped(), {1920, 1080});
  // In the frame; the area's rows are the frame's less 140, and 16 is the margin.
  const struct {
    const char* name;
    std::vector<Box> boxes;
    std::vector<Box> fitted;  // in the area, which is the frame written
    std::size_t moved;
  } cases[] = {
      // The sign's top is 90 above the area: down to 16. The caption's bottom is 60 below it:
      // up to 800 - 16 - 120 = 664. Together they are 950 rows, taller than the area's 800.
      {"a sign above the crop and a caption below it",
       {{1700, 50, 219, 31, 10}, {600, 880, 700, 120, 20}},
       {{1700, 16, 219, 31, 10}, {600, 664, 700, 120, 20}},
       1},
      {"a sign above the crop over a caption inside it",
       {{1700, 50, 219, 31, 10}, {600, 600, 700, 120, 20}},
       {{1700, 16, 219, 31, 10}, {600, 460, 700, 120, 20}},
       1},
      // Rows 700 to 740 and 770 to 810 of the area, 30 apart: the lower alone would move up to
      // 744, 4 rows below the upper, so both move, up to 800 - 16 - 110 = 674.
      {"the lines of one caption, the lower below the crop",
       {{600, 840, 700, 40, 10}, {650, 910, 600, 40, 20}},
       {{600, 674, 700, 40, 10}, {650, 744, 600, 40, 20}},
       1},
      // 810 to 850 and 860 to 900: each alone would end at 784, one over the other.
      {"the lines of one caption, both below the crop",
       {{600, 950, 700, 40, 10}, {650, 1000, 600, 40, 20}},
       {{600, 694, 700, 40, 10}, {650, 744, 600, 40, 20}},
       1},
      {"parts inside the crop stay",
       {{100, 200, 50, 50, 10}, {1000, 800, 50, 50, 20}},
       {{100, 60, 50, 50, 10}, {1000, 660, 50, 50, 20}},
       0},
  };
  for (const bool exact : {false, true}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + (exact ? ", exact" : ", RGBA");
      FitTally tally;
      const std::optional<TimedPicture> fitted = stage.Apply(Composed(c.boxes, exact), tally);
      ASSERT_TRUE(fitted) << name;
      const TimedPicture expected = Composed(c.fitted, exact);
      EXPECT_EQ(fitted->left, expected.left) << name;
      EXPECT_EQ(fitted->top, expected.top) << name;
      EXPECT_EQ(fitted->picture.width, expected.picture.width) << name;
      EXPECT_EQ(fitted->picture.height, expected.picture.height) << name;
      ASSERT_EQ(fitted->exact.has_value(), exact) << name;
      if (exact) {
        EXPECT_TRUE(fitted->exact->indices == expected.exact->indices) << name;
      } else {
        EXPECT_TRUE(fitted->picture.rgba == expected.picture.rgba) << name;
      }
      EXPECT_EQ(tally.moved, c.moved) << name;
      EXPECT_EQ(tally.cut, 0u) << name << ": nothing is cut";
    }
  }
}

TEST(PictureFit, ResizesEachPartMovedInsideTheCrop) {
  // Moved to 1700,16 and 600,664 of the area as above, then times 2/3 across and 533/800 down:
  // the sign at 1133.3,10.7 to 1279.3,31.3, the caption at 400,442.4 to 866.7,522.3.
  FitTally tally;
  const std::optional<TimedPicture> fitted =
      PictureFit(Cropped(ScreenFrame{1280, 533}), {1920, 1080})
          .Apply(Composed({{1700, 50, 219, 31, 200}, {600, 880, 700, 120, 200}}, false), tally);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(tally.moved, 1u);
  EXPECT_EQ(tally.cut, 0u);
  // The parts as their pixels of at least half alpha show them: the filter's faint rings lie
  // about the edges.
  IndexedPicture shown{fitted->picture.width, fitted->picture.height, {}, {}, {}};
  for (std::size_t i = 3; i < fitted->picture.rgba.size(); i += 4) {
    shown.indices.push_back(fitted->picture.rgba[i] >= 128 ? 1 : 0);
  }
  const std::vector<PixelBox> parts = DrawnParts(shown);
  ASSERT_EQ(parts.size(), 2u);
  const struct {
    int64_t left, top, right, bottom;
  } expected[] = {{1133, 11, 1279, 31}, {400, 442, 867, 522}};
  // Within what the filter spreads a hard edge over.
  const auto near = [](int64_t value, int64_t want) { return std::abs(value - want) <= 3; };
  for (std::size_t i = 0; i < 2; ++i) {
    const PixelBox& part = parts[i];
    const int64_t left = fitted->left + part.left;
    const int64_t top = fitted->top + part.top;
    EXPECT_TRUE(near(left, expected[i].left)) << i << ": " << left;
    EXPECT_TRUE(near(top, expected[i].top)) << i << ": " << top;
    EXPECT_TRUE(near(left + part.width, expected[i].right)) << i << ": " << left + part.width;
    EXPECT_TRUE(near(top + part.height, expected[i].bottom)) << i << ": " << top + part.height;
  }
}

TEST(PictureFit, CentresAPictureTallerThanTheCropAndCutsItToTheFrame) {
  // 1000 rows from the frame's top, -140 in the area: centred at -100, rows 100 to 899 shown.
  FitTally tally;
  const std::optional<TimedPicture> fitted =
      PictureFit(Cropped(), {1920, 1080}).Apply(ExactAt(10, 0, Exact(4, 1000)), tally);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(tally.moved, 1u);
  EXPECT_EQ(tally.cut, 1u);
  EXPECT_EQ(tally.rowsCut, 200u);
  EXPECT_EQ(tally.columnsCut, 0u);
  EXPECT_EQ(fitted->left, 10);
  EXPECT_EQ(fitted->top, 0);
  ASSERT_TRUE(fitted->exact);
  EXPECT_EQ(fitted->exact->height, 800);
  EXPECT_EQ(fitted->picture.height, 800);
  // Row 100 of the picture is 1 + 100 % 3.
  EXPECT_EQ(fitted->exact->indices.front(), 2);
  EXPECT_EQ(fitted->exact->indices.size(), 4u * 800u);
}

TEST(PictureFit, KeepsASignBesideACaptionTallerThanTheCrop) {
  // The caption, 850 rows from 160 of the area, is centred at -25 and cut to rows 25 to 824;
  // the sign, inside at 1700,10, stays and shows.
  FitTally tally;
  const std::optional<TimedPicture> fitted =
      PictureFit(Cropped(), {1920, 1080})
          .Apply(Composed({{1700, 150, 219, 31, 10}, {600, 300, 700, 850, 20}}, false), tally);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(tally.cut, 1u);
  EXPECT_EQ(tally.rowsCut, 50u);
  EXPECT_EQ(fitted->left, 600);
  EXPECT_EQ(fitted->top, 0);
  EXPECT_EQ(fitted->picture.width, 1319);
  EXPECT_EQ(fitted->picture.height, 800);
  const auto pixel = [&](int32_t x, int32_t y) {
    return fitted->picture.rgba.begin() + static_cast<std::ptrdiff_t>((y * 1319 + x) * 4);
  };
  EXPECT_EQ(pixel(1100, 10)[3], 255) << "the sign's top-left";
  EXPECT_EQ(pixel(1100, 10)[0], 10);
  EXPECT_EQ(pixel(1100, 9)[3], 0);
  EXPECT_EQ(pixel(0, 0)[0], 20) << "the caption's row 25";
}

TEST(PictureFit, ResizesTheMovedPictureWithTheCropsArea) {
  // Moved to 400, 724 of the area, then times 2/3 across and 533/800 down: 266.7 and 482.4.
  FitTally tally;
  const std::optional<TimedPicture> fitted =
      PictureFit(Cropped(ScreenFrame{1280, 533}), {1920, 1080})
          .Apply(ExactAt(400, 950, Exact(1120, 60)), tally);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(tally.moved, 1u);
  EXPECT_FALSE(fitted->exact) << "a resized picture is reduced like any other";
  EXPECT_NEAR(fitted->left, 267, 3);
  EXPECT_NEAR(fitted->top, 482, 3);
  EXPECT_NEAR(fitted->left + fitted->picture.width, 267 + 747, 6);
  EXPECT_NEAR(fitted->top + fitted->picture.height, 482 + 40, 6);
}

TEST(PictureFit, RetimesAndLeavesOutWhatMovesBeforeZero) {
  VideoFit fit;
  fit.shiftMs = -1500;
  const PictureFit stage(fit, {1920, 1080});
  FitTally tally;
  const std::optional<TimedPicture> cut = stage.Apply(At(0, 0, Opaque(2, 2)), tally);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->startMs, 0u);
  EXPECT_EQ(cut->endMs, 500u);
  TimedPicture early = At(0, 0, Opaque(2, 2));
  early.endMs = 1500;
  EXPECT_FALSE(stage.Apply(early, tally));
  EXPECT_EQ(stage.Notes(tally),
            std::vector<std::string>{
                "new times: 2 pictures moved before 0: 1 left out, 1 cut to start at 0"});
}

TEST(PictureFit, ChangesNothingWhereNothingIsAsked) {
  const PictureFit stage(VideoFit{}, {1920, 1080});
  EXPECT_FALSE(stage.ChangesAnything());
  VideoFit sameFrame;
  sameFrame.frame = ScreenFrame{1920, 1080};
  EXPECT_FALSE(PictureFit(sameFrame, {1920, 1080}).ChangesAnything());
}

TEST(PictureFit, NotesHowManyMovedInsideTheCrop) {
  const PictureFit stage(Cropped(), {1920, 1080});
  FitTally tally;
  tally.moved = 3;
  EXPECT_EQ(stage.Notes(tally),
            std::vector<std::string>{
                "3 pictures reached outside the video crop 1920x800+0+140 and moved inside it"});
}

TEST(PictureFit, NotesWhatWasCutOfPartsLargerThanTheCrop) {
  const PictureFit stage(Cropped(), {1920, 1080});
  const struct {
    std::size_t cut, rows, columns;
    const char* note;
  } cases[] = {
      {1, 200, 0,
       "1 picture held a part taller than the video crop 1920x800+0+140, centred on it and cut "
       "to it: 200 rows lost"},
      {2, 0, 1,
       "2 pictures held a part wider than the video crop 1920x800+0+140, centred on it and cut "
       "to it: 1 column lost"},
      {3, 1, 40,
       "3 pictures held a part taller and wider than the video crop 1920x800+0+140, centred on "
       "it and cut to it: 1 row and 40 columns lost"},
  };
  for (const auto& c : cases) {
    FitTally tally;
    tally.moved = c.cut;
    tally.cut = c.cut;
    tally.rowsCut = c.rows;
    tally.columnsCut = c.columns;
    const std::vector<std::string> notes = stage.Notes(tally);
    ASSERT_EQ(notes.size(), 2u) << c.note;
    EXPECT_EQ(notes[1], c.note);
  }
}

}  // namespace
}  // namespace xsub::track
