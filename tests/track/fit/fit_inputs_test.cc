// Every input fitted through the table of inputs: positions, sizes and times worked out by hand
// for a few pictures of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <span>
#include <string>
#include <vector>

#include "bdn_fixture.h"
#include "stand_in_reducer.h"
#include "support/disc/disc_samples.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::ScratchDirectory;

Reduce StandIn() {
  return testing::StandInReducer({Color{255, 255, 255}, Color{0, 0, 0}, Color{128, 128, 128}});
}

// The stand-in reducer, counting the pictures it is given: exact pictures skip it.
Reduce CountingStandIn(std::atomic<int>& calls) {
  const Reduce stand = StandIn();
  return [&calls, stand](const RgbaPicture& picture) {
    ++calls;
    return stand(picture);
  };
}

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  testing::WriteAll(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::filesystem::path WriteVobSub(const ScratchDirectory& dir) {
  const xsub::testing::VobSubFilesBytes files = xsub::testing::SampleVobSub();
  testing::WriteAll(dir / "in.idx", files.idx);
  WriteBytes(dir / "in.sub", files.sub);
  return dir / "in.idx";
}

TrackOptions Frame(int32_t width, int32_t height) {
  TrackOptions options;
  options.frameWidth = width;
  options.frameHeight = height;
  return options;
}

int32_t Width(const EncodedPicture& picture) {
  return ParseHeader(picture.packet.bytes()).value().width;
}
int32_t Height(const EncodedPicture& picture) {
  return ParseHeader(picture.packet.bytes()).value().height;
}

// Within what the filter spreads a hard edge over, a few target pixels.
void ExpectNear(const EncodedPicture& picture, int32_t left, int32_t top, int32_t right,
                int32_t bottom, int32_t slack, const std::string& name) {
  EXPECT_NEAR(picture.left, left, slack) << name;
  EXPECT_NEAR(picture.top, top, slack) << name;
  EXPECT_NEAR(picture.left + Width(picture), right, slack) << name;
  EXPECT_NEAR(picture.top + Height(picture), bottom, slack) << name;
}

TEST(FitInputs, PgsResizedTo720pAndRetimedToPal) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.sup", xsub::testing::SamplePgs());
  TrackOptions options = Frame(1280, 720);
  options.fpsFrom = Fps{24000, 1001};
  options.fpsTo = Fps{25, 1};
  Report report;
  const EncodedTrack track = ConvertTrack(dir / "in.sup", options, StandIn(), report);
  EXPECT_EQ(track.frameWidth, 1280);
  EXPECT_EQ(track.frameHeight, 720);
  ASSERT_FALSE(track.pictures.empty());
  // The first object, 240 x 60 at 600,900, draws from 2 pixels in: 602..837 x 902..956, times
  // 2/3: 401.3..558 x 601.3..638.
  ExpectNear(track.pictures[0], 401, 601, 558, 638, 3, "first picture");
  // 1 s and 2 s times 24000/1001/25 = 960/1001: 959.04 and 1918.08.
  EXPECT_EQ(track.pictures[0].startMs, 959u);
  EXPECT_EQ(track.pictures[0].endMs, 1918u);

  TrackOptions many = options;
  many.jobs = 8;
  Report again;
  const EncodedTrack parallel = ConvertTrack(dir / "in.sup", many, StandIn(), again);
  ASSERT_EQ(parallel.pictures.size(), track.pictures.size());
  for (std::size_t i = 0; i < track.pictures.size(); ++i) {
    const std::span<const uint8_t> a = parallel.pictures[i].packet.bytes();
    const std::span<const uint8_t> b = track.pictures[i].packet.bytes();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << i;
  }
}

TEST(FitInputs, VobSubUpscaledLosesItsExactPictures) {
  ScratchDirectory dir;
  std::atomic<int> reduced{0};
  const Reduce counting = CountingStandIn(reduced);
  Report report;
  const EncodedTrack track = ConvertTrack(WriteVobSub(dir), Frame(1920, 1080), counting, report);
  ASSERT_FALSE(track.pictures.empty());
  // 300 x 51 at 200,480 draws 202..496 x 482..528; times 8/3 and 15/8: 538.7..1325.3 x
  // 903.75..991.9, each hard edge ringing faintly up to 3 source pixels (8 target pixels) out.
  ExpectNear(track.pictures[0], 539, 904, 1325, 992, 9, "first unit");
  EXPECT_GT(reduced.load(), 0) << "a resized picture is no longer exact";
}

TEST(FitInputs, VobSubCroppedKeepsItsExactPicturesMovedInside) {
  ScratchDirectory dir;
  TrackOptions options;
  options.videoCrop = VideoCrop{720, 400, 0, 88};
  std::atomic<int> reduced{0};
  const Reduce counting = CountingStandIn(reduced);
  Report report;
  const EncodedTrack track = ConvertTrack(WriteVobSub(dir), options, counting, report);
  EXPECT_EQ(track.frameWidth, 720);
  EXPECT_EQ(track.frameHeight, 400);
  ASSERT_FALSE(track.pictures.empty());
  // The strokes are rows 2 to 48 of 51 at 480: 394 to 441 in the area, past its 400 rows; up
  // to 400 - 8 (2 % of 400) - 47 = 345, which puts the picture's top at 343.
  EXPECT_EQ(track.pictures[0].left, 200);
  EXPECT_EQ(track.pictures[0].top, 343);
  EXPECT_EQ(Width(track.pictures[0]), 300);
  ASSERT_FALSE(report.notes.empty());
  EXPECT_NE(report.notes.front().find("reached outside the video crop 720x400+0+88 and moved "
                                      "inside it"),
            std::string::npos)
      << report.notes.front();
}

// A display set of a sign at the top and a caption at the bottom, composed into one picture
// 950 rows tall, for a video cropped to 800: each moves inside on its own.
TEST(FitInputs, PgsSignAndCaptionCroppedEachMovedInside) {
  ScratchDirectory dir;
  const auto solid = [](uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    return xsub::testing::PgsWriter::Shown{
        x, y, width, height, std::vector<uint8_t>(std::size_t{width} * height, 1), false};
  };
  xsub::testing::PgsWriter writer;
  writer.EpochWith(90000, 1920, 1080, {{1, 235, 128, 128, 255}},
                   {solid(1700, 50, 219, 31), solid(600, 880, 700, 120)});
  writer.Clear(180000, 1920, 1080);
  WriteBytes(dir / "signs.sup", writer.bytes());
  TrackOptions options;
  options.videoCrop = VideoCrop{1920, 800, 0, 140};
  Report report;
  const EncodedTrack cropped = ConvertTrack(dir / "signs.sup", options, StandIn(), report);
  ASSERT_EQ(cropped.pictures.size(), 1u);
  // The sign's top, 90 above the area, down to 16; the caption's bottom, 60 below it, up to
  // 800 - 16 = 784: one packet from 600,16 to 1919,784.
  EXPECT_EQ(cropped.pictures[0].left, 600);
  EXPECT_EQ(cropped.pictures[0].top, 16);
  EXPECT_EQ(Width(cropped.pictures[0]), 1319);
  EXPECT_EQ(Height(cropped.pictures[0]), 768);
  EXPECT_EQ(report.notes, std::vector<std::string>{"1 picture reached outside the video crop "
                                                   "1920x800+0+140 and moved inside it"});
  // And resized to 1280 x 533: times 2/3 across and 533/800 down, 400,10.7 to 1279.3,522.3,
  // a packet's even rows and the filter's faint rings below the caption's hard edge kept.
  options.frameWidth = 1280;
  options.frameHeight = 533;
  Report resizedReport;
  const EncodedTrack resized = ConvertTrack(dir / "signs.sup", options, StandIn(), resizedReport);
  ASSERT_EQ(resized.pictures.size(), 1u);
  ExpectNear(resized.pictures[0], 400, 11, 1279, 522, 5, "resized");
}

TEST(FitInputs, VobSubOfHdPicturesBehindAnSdIndexReadInTheSourceFrame) {
  ScratchDirectory dir;
  std::vector<xsub::testing::VobSubUnitToWrite> units = {xsub::testing::StrokeUnit(1000, 900, 60)};
  units[0].x = 510;
  units[0].y = 941;
  const xsub::testing::VobSubFilesBytes files =
      xsub::testing::WriteVobSub(units, {"en"}, xsub::testing::SampleVobSubPalette(), 720, 576);
  testing::WriteAll(dir / "hd.idx", files.idx);
  WriteBytes(dir / "hd.sub", files.sub);
  TrackOptions options;
  options.sourceFrame = ScreenFrame{1920, 1080};
  Report report;
  const EncodedTrack kept = ConvertTrack(dir / "hd.idx", options, StandIn(), report);
  EXPECT_EQ(kept.frameWidth, 1920);
  EXPECT_EQ(kept.frameHeight, 1080);
  ASSERT_EQ(kept.pictures.size(), 1u);
  EXPECT_EQ(kept.pictures[0].left, 510);
  EXPECT_EQ(kept.pictures[0].top, 941);
  // The family's own entry point reads it the same.
  DiscReadOptions disc;
  disc.sourceWidth = 1920;
  disc.sourceHeight = 1080;
  Report family;
  const EncodedTrack read = ConvertDiscTrack(dir / "hd.idx", disc, StandIn(), family);
  ASSERT_EQ(read.pictures.size(), 1u);
  EXPECT_EQ(read.frameHeight, 1080);
  EXPECT_EQ(read.pictures[0].top, 941);
  // And made 720p on the way: 512..1407 x 943..999 (strokes from 2 in) times 2/3.
  options.frameWidth = 1280;
  options.frameHeight = 720;
  const EncodedTrack resized = ConvertTrack(dir / "hd.idx", options, StandIn(), report);
  EXPECT_EQ(resized.frameHeight, 720);
  ASSERT_EQ(resized.pictures.size(), 1u);
  ExpectNear(resized.pictures[0], 341, 629, 938, 666, 3, "resized");
}

TEST(FitInputs, PgsOfUhdObjectsInAnHdCompositionReadInTheSourceFrame) {
  ScratchDirectory dir;
  xsub::testing::PgsWriter writer;
  writer.EpochWith(90000, 1920, 1080, {{1, 235, 128, 128, 255}, {2, 16, 128, 128, 255}},
                   {{1800, 1900, 240, 60, xsub::testing::StrokePicture(240, 60, 0)}});
  writer.Clear(180000, 1920, 1080);
  WriteBytes(dir / "uhd.sup", writer.bytes());
  Report refused;
  try {
    ConvertTrack(dir / "uhd.sup", {}, StandIn(), refused);
    ADD_FAILURE() << "converted";
  } catch (const TrackError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("reaches outside the 1920 x 1080 frame; where the "
                        "stream names the wrong one, give the video's real "
                        "frame with --source-frame WxH"),
              std::string::npos)
        << error.what();
  }
  TrackOptions options = Frame(1920, 1080);
  options.sourceFrame = ScreenFrame{3840, 2160};
  Report report;
  const EncodedTrack track = ConvertTrack(dir / "uhd.sup", options, StandIn(), report);
  ASSERT_EQ(track.pictures.size(), 1u);
  // 1802..2037 x 1902..1956 halved: 901..1018 x 951..978.
  ExpectNear(track.pictures[0], 901, 951, 1019, 979, 3, "halved");
}

TEST(FitInputs, BdnXmlShiftedBeforeZeroAndItsFormatRenamed) {
  ScratchDirectory dir;
  const std::filesystem::path xml = testing::WriteBdnFixture(dir.path());
  TrackOptions options = Frame(1280, 720);
  options.shiftMs = -1500;
  Report report;
  const EncodedTrack track = ConvertTrack(xml, options, StandIn(), report);
  EXPECT_EQ(track.bdn.videoFormat, "720p");
  ASSERT_GE(track.pictures.size(), 2u);
  // 1 s to 2.48 s (00:00:02:12 at 25) less 1.5 s: cut to start at 0; 3 s to 4 s: 1.5 s to 2.5 s.
  EXPECT_EQ(track.pictures[0].startMs, 0u);
  EXPECT_EQ(track.pictures[0].endMs, 980u);
  EXPECT_EQ(track.pictures[1].startMs, 1500u);
  EXPECT_EQ(track.pictures[1].endMs, 2500u);
  // b.png, 6 x 4 at 101,50, times 2/3: 67.3..71.3 x 33.3..36.
  ExpectNear(track.pictures[1], 67, 33, 71, 36, 3, "second event");
}

TEST(FitInputs, ScriptDrawnAtTheSourceFrameAndResized) {
  const std::filesystem::path srt = testing::Fixture("dialogue.srt");
  Report full;
  const EncodedTrack drawn = ConvertTrack(srt, Frame(1920, 1080), StandIn(), full);
  TrackOptions options = Frame(960, 540);
  options.sourceFrame = ScreenFrame{1920, 1080};
  options.fpsFrom = Fps{25, 1};
  options.fpsTo = Fps{24000, 1001};
  Report report;
  const EncodedTrack halved = ConvertTrack(srt, options, StandIn(), report);
  EXPECT_EQ(halved.frameWidth, 960);
  ASSERT_EQ(halved.pictures.size(), drawn.pictures.size());
  for (std::size_t i = 0; i < drawn.pictures.size(); ++i) {
    const EncodedPicture& big = drawn.pictures[i];
    ExpectNear(halved.pictures[i], big.left / 2, big.top / 2, (big.left + Width(big)) / 2,
               (big.top + Height(big)) / 2, 3, "picture " + std::to_string(i));
  }
  // 1 s and 2 s times 25 * 1001 / 24000: 1042.7 and 2085.4.
  EXPECT_EQ(halved.pictures[0].startMs, 1043u);
  EXPECT_EQ(halved.pictures[0].endMs, 2085u);
}

TEST(FitInputs, AssRetimedKeepsItsPictures) {
  const std::filesystem::path ass = testing::Fixture("styled.ass");
  Report plain;
  const EncodedTrack drawn = ConvertTrack(ass, Frame(1920, 1080), StandIn(), plain);
  TrackOptions options = Frame(1920, 1080);
  options.fpsFrom = Fps{24000, 1001};
  options.fpsTo = Fps{25, 1};
  options.shiftMs = 250;
  Report report;
  const EncodedTrack retimed = ConvertTrack(ass, options, StandIn(), report);
  ASSERT_EQ(retimed.pictures.size(), drawn.pictures.size());
  // The fade starts at 1 s, its first split at 25 a second showing nothing: 1.08 s times
  // 960/1001 is 1035.8 ms, then 250 later.
  EXPECT_EQ(drawn.pictures[0].startMs, 1080u);
  EXPECT_EQ(retimed.pictures[0].startMs, 1286u);
  // The last, "Top", ends at 6 s: 5754.2 ms.
  EXPECT_EQ(drawn.pictures.back().endMs, 6000u);
  EXPECT_EQ(retimed.pictures.back().endMs, 6004u);
  for (std::size_t i = 0; i < drawn.pictures.size(); ++i) {
    EXPECT_EQ(retimed.pictures[i].left, drawn.pictures[i].left) << i;
    EXPECT_EQ(retimed.pictures[i].top, drawn.pictures[i].top) << i;
  }
}

}  // namespace
}  // namespace xsub::track
