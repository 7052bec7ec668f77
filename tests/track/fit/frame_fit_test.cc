#include "track/fit/frame_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xsub::track {
namespace {

VideoFit Fit(std::optional<ScreenFrame> frame, std::optional<VideoCrop> crop = std::nullopt) {
  VideoFit fit;
  fit.frame = frame;
  fit.videoCrop = crop;
  return fit;
}

TEST(PlanFit, TakesTheCropsAreaAsTheFrameAndScalesItToTheTarget) {
  const struct {
    const char* name;
    VideoFit fit;
    ScreenFrame target;
    bool cropped;
    AxisScale x;
    AxisScale y;
  } cases[] = {
      {"nothing given keeps the source", Fit(std::nullopt), {1920, 1080}, false, {1, 1}, {1, 1}},
      {"720p is two thirds each way",
       Fit(ScreenFrame{1280, 720}),
       {1280, 720},
       false,
       {2, 3},
       {2, 3}},
      {"576 lines is anamorphic", Fit(ScreenFrame{720, 576}), {720, 576}, false, {3, 8}, {8, 15}},
      {"a larger frame scales up",
       Fit(ScreenFrame{3840, 2160}),
       {3840, 2160},
       false,
       {2, 1},
       {2, 1}},
      {"a crop alone is the frame",
       Fit(std::nullopt, VideoCrop{1920, 800, 0, 140}),
       {1920, 800},
       true,
       {1, 1},
       {1, 1}},
      {"a crop resized to the frame",
       Fit(ScreenFrame{1280, 533}, VideoCrop{1920, 800, 0, 140}),
       {1280, 533},
       true,
       {2, 3},
       {533, 800}},
  };
  for (const auto& c : cases) {
    const FitGeometry geometry = PlanFit(c.fit, {1920, 1080});
    EXPECT_EQ(geometry.target.width, c.target.width) << c.name;
    EXPECT_EQ(geometry.target.height, c.target.height) << c.name;
    EXPECT_EQ(geometry.cropped, c.cropped) << c.name;
    EXPECT_EQ(geometry.x.numerator, c.x.numerator) << c.name;
    EXPECT_EQ(geometry.x.denominator, c.x.denominator) << c.name;
    EXPECT_EQ(geometry.y.numerator, c.y.numerator) << c.name;
    EXPECT_EQ(geometry.y.denominator, c.y.denominator) << c.name;
  }
}

// A disc stream that shows nothing names no frame: the fuzzer's empty stream divided by zero.
TEST(PlanFit, ScalesNothingOfATrackWithoutFrame) {
  const std::optional<ScreenFrame> frames[] = {std::nullopt, ScreenFrame{1280, 720}};
  for (const std::optional<ScreenFrame>& frame : frames) {
    const FitGeometry geometry = PlanFit(Fit(frame), {0, 0});
    EXPECT_TRUE(geometry.x.Identity() && geometry.y.Identity()) << frame.has_value();
    EXPECT_FALSE(geometry.Resizes()) << frame.has_value();
  }
}

TEST(PlanFit, RefusesACropOutsideTheSourceAndTooLargeAResize) {
  const struct {
    const char* name;
    VideoFit fit;
    const char* message;
  } cases[] = {
      {"crop below the frame", Fit(std::nullopt, VideoCrop{1920, 800, 0, 300}),
       "the video crop 1920x800+0+300 reaches outside the source frame, 1920x1080"},
      {"crop of nothing", Fit(std::nullopt, VideoCrop{0, 800, 0, 0}),
       "the video crop 0x800+0+0 reaches outside the source frame, 1920x1080"},
      {"frame past the largest", Fit(ScreenFrame{8193, 1080}),
       "cannot resize 1920x1080 to 8193x1080: frames are resized up to 8192x4320"},
  };
  for (const auto& c : cases) {
    try {
      PlanFit(c.fit, {1920, 1080});
      ADD_FAILURE() << c.name;
    } catch (const TrackError& error) {
      EXPECT_EQ(error.problem().message, c.message) << c.name;
    }
  }
  // A frame kept as it is is not resized, whatever its size.
  EXPECT_NO_THROW(PlanFit(Fit(ScreenFrame{9000, 5000}), {9000, 5000}));
  // Nor is any shrink refused: past a sixteenth it goes in steps.
  EXPECT_NO_THROW(PlanFit(Fit(ScreenFrame{1, 1}), {8192, 4320}));
}

// A resize past sixteen times either way goes in steps of that factor at most (the scaler's
// window grows with the factor): 1080 lines to 1 x 1 at once held 428 MB, 8192 x 4320 7 GB, and
// a frame of 1 x 1 to 1793 x 1409 (the resize fuzzer's) 2.6 GB.
TEST(ResizeSteps, GoesPastSixteenTimesInStepsOfSixteenAtMost) {
  const struct {
    ScreenFrame source;
    std::optional<VideoCrop> crop;
    ScreenFrame target;
    std::vector<ScreenFrame> steps;  // the target of each
  } cases[] = {
      {{1920, 1080}, std::nullopt, {1280, 720}, {{1280, 720}}},
      {{1920, 1080}, std::nullopt, {120, 68}, {{120, 68}}},
      {{1920, 1080}, std::nullopt, {119, 1080}, {{120, 1080}, {119, 1080}}},
      {{1920, 1080}, std::nullopt, {64, 36}, {{120, 68}, {64, 36}}},
      {{1920, 1080}, std::nullopt, {1, 1}, {{120, 68}, {8, 5}, {1, 1}}},
      {{8192, 4320}, std::nullopt, {1, 1}, {{512, 270}, {32, 17}, {2, 2}, {1, 1}}},
      {{1920, 1080}, VideoCrop{1920, 800, 0, 140}, {64, 20}, {{120, 50}, {64, 20}}},
      {{720, 576}, std::nullopt, {8192, 4320}, {{8192, 4320}}},
      {{1, 1}, std::nullopt, {1793, 1409}, {{16, 16}, {256, 256}, {1793, 1409}}},
      {{16, 1080}, std::nullopt, {1920, 64}, {{256, 68}, {1920, 64}}},
  };
  for (const auto& c : cases) {
    const FitGeometry geometry = PlanFit(Fit(c.target, c.crop), c.source);
    const std::vector<FitGeometry> steps = ResizeSteps(geometry);
    ASSERT_EQ(steps.size(), c.steps.size()) << c.target.width << " x " << c.target.height;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const FitGeometry& step = steps[i];
      EXPECT_EQ(step.target.width, c.steps[i].width) << i;
      EXPECT_EQ(step.target.height, c.steps[i].height) << i;
      // Each step by sixteen times at most either way, from the frame of the one before.
      EXPECT_LE(step.x.denominator, 16 * step.x.numerator) << i;
      EXPECT_LE(step.y.denominator, 16 * step.y.numerator) << i;
      EXPECT_LE(step.x.numerator, 16 * step.x.denominator) << i;
      EXPECT_LE(step.y.numerator, 16 * step.y.denominator) << i;
      if (i == 0) {
        EXPECT_EQ(step.area.top, geometry.area.top);
        EXPECT_EQ(step.cropped, geometry.cropped);
      } else {
        EXPECT_EQ(step.area.width, steps[i - 1].target.width) << i;
        EXPECT_EQ(step.area.height, steps[i - 1].target.height) << i;
        EXPECT_FALSE(step.cropped) << i;
      }
    }
  }
}

TEST(FitGeometry, KeepsTwoPercentOfTheAreasHeightInside) {
  EXPECT_EQ(PlanFit(Fit(std::nullopt, VideoCrop{1920, 800, 0, 140}), {1920, 1080}).InsideMargin(),
            16);
  // 21.6 rounds to 22.
  EXPECT_EQ(PlanFit(Fit(std::nullopt), {1920, 1080}).InsideMargin(), 22);
}

TEST(MoveInside, MovesByTheLeastDistanceAndTheMargin) {
  const ScreenFrame area{1920, 800};
  const struct {
    const char* name;
    PixelBox drawn;
    Position move;
  } cases[] = {
      {"inside stays", {100, 700, 500, 60}, {0, 0}},
      {"touching the edge stays", {0, 740, 500, 60}, {0, 0}},
      {"below moves up to the margin", {100, 790, 500, 60}, {0, -66}},
      {"above moves down to the margin", {100, -10, 500, 60}, {0, 26}},
      {"left of it moves right", {-50, 100, 500, 60}, {66, 0}},
      {"right of it moves left", {1500, 100, 500, 60}, {-96, 0}},
      {"both at once", {1500, 790, 500, 60}, {-96, -66}},
      {"no room for the margin stops at the other edge", {0, 750, 100, 790}, {0, -750}},
      {"taller than the area is centred", {0, 50, 500, 1000}, {0, -150}},
      {"wider than the area is centred", {10, 100, 2000, 60}, {-50, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MoveInside(c.drawn, area, 16), c.move) << c.name;
  }
}

TEST(MovePartsInside, MovesPartsApartOnTheirOwnAndThoseThatWouldMeetAsOne) {
  const ScreenFrame area{1920, 800};
  const struct {
    const char* name;
    std::vector<PixelBox> parts;
    std::vector<PartMove> moves;
  } cases[] = {
      {"one part moves as MoveInside moves it",
       {{100, 790, 500, 60}},
       {{{100, 790, 500, 60}, {0, -66}}}},
      // Together 950 rows: each moves in by its own least distance.
      {"a sign above and a caption below",
       {{1100, -90, 219, 31}, {0, 740, 700, 120}},
       {{{1100, -90, 219, 31}, {0, 106}}, {{0, 740, 700, 120}, {0, -76}}}},
      {"a part inside stays as the other moves",
       {{1100, -90, 219, 31}, {0, 460, 700, 120}},
       {{{1100, -90, 219, 31}, {0, 106}}, {{0, 460, 700, 120}, {0, 0}}}},
      // Alone the lower would end 10 rows below the upper, fewer than the margin.
      {"coming closer than the margin, they move as one",
       {{0, 650, 500, 40}, {0, 730, 500, 80}},
       {{{0, 650, 500, 160}, {0, -26}}}},
      {"already closer, they keep their gap",
       {{0, 650, 500, 40}, {0, 694, 500, 60}, {0, 760, 10, 10}},
       {{{0, 650, 500, 40}, {0, 0}}, {{0, 694, 500, 60}, {0, 0}}, {{0, 760, 10, 10}, {0, 0}}}},
      // The lowest alone would overlap the middle one, the two of them the top one.
      {"joining goes back up as far as it must",
       {{0, 600, 300, 100}, {10, 710, 500, 50}, {20, 770, 400, 60}},
       {{{0, 600, 510, 230}, {0, -46}}}},
      {"rows one apart, as a hatched picture has, move as one",
       {{0, 796, 10, 1}, {0, 798, 10, 1}, {0, 800, 10, 1}, {0, 802, 10, 1}, {0, 804, 10, 1}},
       {{{0, 796, 10, 9}, {0, -21}}}},
      // Joined they would be centred on the area and show neither: apart, the sign shows.
      {"a part too tall for the area beside another is not joined to it",
       {{0, 40, 200, 30}, {0, 700, 500, 850}},
       {{{0, 40, 200, 30}, {0, 0}}, {{0, 700, 500, 850}, {0, -725}}}},
      {"a part taller than the area is centred",
       {{0, -100, 500, 1000}},
       {{{0, -100, 500, 1000}, {0, 0}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MovePartsInside(c.parts, area, 16), c.moves) << c.name;
  }
}

// The scaler holds a picture's window in planes: for every frame a resize is planned to, the
// window of a whole-frame picture stays about the picture's size. A frame of 1 x 1 made it a
// window of 13504 x 7568, four planes of 100 MB each.
TEST(ScaleWindow, StaysAboutThePicturesSizeForEveryPlannedFrame) {
  const ScreenFrame source{1920, 1080};
  const ScreenFrame frames[] = {{1, 1},     {2, 2},     {60, 34},    {119, 68},  {120, 68},
                                {192, 108}, {640, 360}, {1280, 720}, {720, 576}, {3840, 2160}};
  for (const ScreenFrame& frame : frames) {
    // Each step of a resize past sixteen times, on the whole frame the step before made.
    for (const FitGeometry& step : ResizeSteps(PlanFit(Fit(frame), source))) {
      // The granules the picture resizer rounds windows up to.
      const AxisWindow x = ScaleWindow(0, step.area.width, step.x, 64);
      const AxisWindow y = ScaleWindow(0, step.area.height, step.y, 16);
      // The filter's reach (three target pixels, at most 16 source pixels each) on each side and
      // the granule beyond a side: a whole frame's window stays within a quarter more.
      const std::string what = std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                               " from " + std::to_string(step.area.width) + "x" +
                               std::to_string(step.area.height);
      EXPECT_LE(x.sourceLength, int64_t{step.area.width} * 5 / 4 + 192) << what;
      EXPECT_LE(y.sourceLength, int64_t{step.area.height} * 5 / 4 + 192) << what;
    }
  }
  // Enlarged, the window's granule and reach are source pixels, each as many target pixels as
  // the factor: a 1 x 1 frame to 1793 x 1409 at once made a window of 114752 x 29264.
  const ScreenFrame small[] = {{1, 1}, {16, 9}, {100, 50}, {720, 576}};
  for (const ScreenFrame& from : small) {
    for (const FitGeometry& step : ResizeSteps(PlanFit(Fit(ScreenFrame{1793, 1409}), from))) {
      const AxisWindow x = ScaleWindow(0, step.area.width, step.x, 64);
      const AxisWindow y = ScaleWindow(0, step.area.height, step.y, 16);
      const std::string what = std::to_string(from.width) + "x" + std::to_string(from.height) +
                               " to " + std::to_string(step.target.width) + "x" +
                               std::to_string(step.target.height);
      EXPECT_LE(x.targetLength, int64_t{step.target.width} * 5 / 4 + 16 * 192) << what;
      EXPECT_LE(y.targetLength, int64_t{step.target.height} * 5 / 4 + 16 * 192) << what;
    }
  }
}

TEST(ScaleWindow, StartsAndEndsOnWholePixelsOfBothGrids) {
  const struct {
    const char* name;
    int64_t start;
    int64_t length;
    AxisScale scale;
    int64_t granule;
    AxisWindow window;
  } cases[] = {
      // Reach ceil(3 * 3 / 2) + 1 = 6: 804 to 1116, 312 long, grown to a multiple of 66.
      {"1080p to 720p", 810, 300, {2, 3}, 64, {804, 330, 536, 220}},
      // Reach ceil(3 * 15 / 8) + 1 = 7: 953 to 1027 within 945 to 1035.
      {"1080 lines to 576", 960, 60, {8, 15}, 16, {945, 90, 504, 48}},
      // Up: reach 3 + 1 source pixels: 96 to 156, grown to 66.
      {"576 lines to 1080", 100, 50, {8, 3}, 64, {96, 66, 256, 176}},
      {"left of the frame", -10, 20, {2, 3}, 64, {-18, 66, -12, 44}},
      // 800 has no small multiple: the window starts on the nearest target pixel,
      // 694 * 533 / 800 = 462.4, and 80 * 533 / 800 = 53.3 long.
      {"a scale of large terms", 700, 60, {533, 800}, 16, {694, 80, 462, 53}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleWindow(c.start, c.length, c.scale, c.granule), c.window) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
