#include "track/fit/picture_fit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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

TEST(PictureFit, CentresAPictureTallerThanTheCropAndCutsItToTheFrame) {
  // 1000 rows from the frame's top, -140 in the area: centred at -100, rows 100 to 899 shown.
  FitTally tally;
  const std::optional<TimedPicture> fitted =
      PictureFit(Cropped(), {1920, 1080}).Apply(ExactAt(10, 0, Exact(4, 1000)), tally);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(tally.moved, 1u);
  EXPECT_EQ(fitted->left, 10);
  EXPECT_EQ(fitted->top, 0);
  ASSERT_TRUE(fitted->exact);
  EXPECT_EQ(fitted->exact->height, 800);
  EXPECT_EQ(fitted->picture.height, 800);
  // Row 100 of the picture is 1 + 100 % 3.
  EXPECT_EQ(fitted->exact->indices.front(), 2);
  EXPECT_EQ(fitted->exact->indices.size(), 4u * 800u);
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

}  // namespace
}  // namespace xsub::track
