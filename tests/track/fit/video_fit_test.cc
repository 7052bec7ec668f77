#include "xsub/track/video_fit.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace xsub::track {
namespace {

TEST(FittedVideoFormat, NamesTheNewFrameOrNothing) {
  const struct {
    const char* format;
    ScreenFrame frame;
    const char* fitted;
  } cases[] = {
      {"1080p", {1920, 1080}, "1080p"},
      {"1080i", {1920, 1080}, "1080i"},
      {"1080p", {1280, 720}, "720p"},
      {"1080i", {1280, 720}, "720p"},
      {"1080i", {720, 576}, "576i"},
      {"1080p", {720, 576}, "576p"},
      {"576i", {720, 480}, "480i"},
      {"1080p", {1000, 500}, ""},
      {"", {1280, 720}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FittedVideoFormat(c.format, c.frame), c.fitted) << c.format << " " << c.frame.width;
  }
}

TEST(CheckVideoFit, RefusesWhatNoTrackCanTake) {
  const auto refused = [](VideoFit fit) {
    try {
      CheckVideoFit(fit);
    } catch (const TrackError& error) {
      return error.problem().message;
    }
    return std::string();
  };
  VideoFit oneRate;
  oneRate.fpsFrom = Fps{25, 1};
  EXPECT_EQ(refused(oneRate),
            "a frame rate change needs both rates, the one to change from and the one to "
            "change to");
  VideoFit farShift;
  farShift.shiftMs = -360000000;
  EXPECT_EQ(refused(farShift), "a shift is at most 99:59:59.999 either way");
  VideoFit noFrame;
  noFrame.frame = ScreenFrame{0, 576};
  EXPECT_EQ(refused(noFrame), "the frame 0x576: each side must be 1 to 65535 pixels");
  VideoFit fine;
  fine.shiftMs = -int32_t{kMaxTimeMs};
  fine.fpsFrom = Fps{24000, 1001};
  fine.fpsTo = Fps{25, 1};
  EXPECT_EQ(refused(fine), "");
}

RgbaPicture Box(int32_t width, int32_t height, uint8_t alpha) {
  RgbaPicture picture{width, height,
                      std::vector<uint8_t>(static_cast<std::size_t>(width * height) * 4, 200)};
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = alpha;
  return picture;
}

Track SampleTrack() {
  Track track;
  track.frameWidth = 1920;
  track.frameHeight = 1080;
  track.bdn.videoFormat = "1080i";
  for (int32_t i = 0; i < 12; ++i) {
    TimedPicture timed;
    timed.startMs = static_cast<uint32_t>(1000 * i);
    timed.endMs = static_cast<uint32_t>(1000 * i + 900);
    timed.left = 100 + 37 * i;
    timed.top = 900 + i;
    // The fifth is one faint pixel, which a resize to a tenth leaves nothing of.
    timed.picture =
        i == 4 ? Box(1, 1, 1) : Box(300 + 11 * i, 60 + i, static_cast<uint8_t>(100 + i));
    timed.continuesPrevious = i == 5 || i == 6;
    track.pictures.push_back(std::move(timed));
  }
  return track;
}

TEST(FitTrack, ResizesTheSameForAnyJobCount) {
  VideoFit fit;
  fit.frame = ScreenFrame{192, 108};
  Report one;
  const Track alone = FitTrack(SampleTrack(), fit, 1, one);
  Report many;
  const Track parallel = FitTrack(SampleTrack(), fit, 4, many);
  EXPECT_EQ(alone.frameWidth, 192);
  EXPECT_EQ(alone.frameHeight, 108);
  EXPECT_EQ(alone.bdn.videoFormat, "") << "no BDN format names 192 x 108";
  ASSERT_EQ(alone.pictures.size(), 11u) << "the faint pixel resized to nothing";
  ASSERT_EQ(parallel.pictures.size(), alone.pictures.size());
  for (std::size_t i = 0; i < alone.pictures.size(); ++i) {
    EXPECT_EQ(parallel.pictures[i].left, alone.pictures[i].left) << i;
    EXPECT_EQ(parallel.pictures[i].top, alone.pictures[i].top) << i;
    EXPECT_EQ(parallel.pictures[i].picture.rgba, alone.pictures[i].picture.rgba) << i;
  }
  // The picture after the one left out went on from it, and now starts afresh; the next goes
  // on from that one still.
  EXPECT_EQ(alone.pictures[4].startMs, 5000u);
  EXPECT_FALSE(alone.pictures[4].continuesPrevious);
  EXPECT_TRUE(alone.pictures[5].continuesPrevious);
}

TEST(FitTrack, TakesTheSourceFrameGivenOverTheTracksOwn) {
  VideoFit fit;
  fit.sourceFrame = ScreenFrame{3840, 2160};
  fit.frame = ScreenFrame{1920, 1080};
  Report report;
  const Track fitted = FitTrack(SampleTrack(), fit, 1, report);
  EXPECT_EQ(fitted.bdn.videoFormat, "1080i");
  // Halved: 100 to 50, 900 to 450.
  ASSERT_FALSE(fitted.pictures.empty());
  EXPECT_NEAR(fitted.pictures[0].left, 50, 2);
  EXPECT_NEAR(fitted.pictures[0].top, 450, 2);
}

}  // namespace
}  // namespace xsub::track
