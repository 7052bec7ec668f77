// xsub convert fitting a track to the video it plays with, run as a user runs it: a Blu-ray
// track made 720p and retimed for PAL, a VobSub kept inside a cropped video, HD pictures read
// behind an .idx that states the wrong frame, and the one line a value that cannot be read gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/disc/disc_samples.h"
#include "tool_process.h"
#include "track_commands.h"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;
using test::CountOf;
using test::Outcome;

class VideoFitCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(dir_ / "film.sup", xsub::testing::SamplePgs());
    WriteVobSub("film", xsub::testing::SampleVobSubUnits(), 720, 576);
    test::WriteText(dir_ / "film.srt", "1\n00:00:01,000 --> 00:00:02,000\nA line\n");
  }
  void WriteVobSub(const std::string& stem,
                   const std::vector<xsub::testing::VobSubUnitToWrite>& units, int width,
                   int height) {
    const xsub::testing::VobSubFilesBytes files = xsub::testing::WriteVobSub(
        units, {"en", "fr"}, xsub::testing::SampleVobSubPalette(), width, height);
    test::WriteText(dir_ / (stem + ".idx"), files.idx);
    test::WriteBytes(dir_ / (stem + ".sub"), files.sub);
  }
  Outcome Run(const std::vector<std::string>& arguments) {
    return test::RunTool(XSUB_TOOL_PATH, dir_.path(), arguments);
  }
  test::ScratchDirectory dir_;
};

TEST_F(VideoFitCommand, MakesABluRayTrack720pForPalInOneCommand) {
  const Outcome run = Run({"convert", "film.sup", "-o", "track", "--frame", "1280x720",
                           "--fps-from", "23.976", "--fps-to", "25", "--shift", "-1.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  // 8 s times 960/1001 is 7672.3 ms, less 1.5 s; the first picture, 959 to 1918 ms before the
  // shift, starts before 0 and is cut there.
  EXPECT_NE(run.out.find("4 packets"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1280 x 720, shown 0:00:00.000 to 0:00:06.172"), std::string::npos)
      << run.out;
  EXPECT_EQ(CountOf(run.err,
                    "xsub: note: new times: 1 picture moved before 0: 1 cut to start "
                    "at 0\n"),
            1u)
      << run.err;
  const std::string manifest = test::ReadText(dir_ / "track/track.json");
  // The first object's strokes, 602..837 x 902..956 of 1080 lines, times 2/3: 401 x 601 on.
  EXPECT_NE(manifest.find("\"startMs\": 0, \"endMs\": 418"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("\"frame\": {\"width\": 1280, \"height\": 720}"), std::string::npos);
}

TEST_F(VideoFitCommand, ResizesToTheSameBytesForAnyJobCount) {
  for (const char* jobs : {"1", "8"}) {
    const Outcome run = Run({"convert", "film.sup", "-o", std::string("track") + jobs, "--frame",
                             "720x576", "--jobs", jobs});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(track_commands::Contents(dir_ / "track1"), track_commands::Contents(dir_ / "track8"));
}

TEST_F(VideoFitCommand, KeepsAVobSubInsideACroppedVideo) {
  const Outcome run = Run({"convert", "film.idx", "-o", "track", "--video-crop", "720x400+0+88"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("720 x 400"), std::string::npos) << run.out;
  // Every English unit lies at 480 of 576, below the crop's 88 + 400.
  EXPECT_EQ(CountOf(run.err,
                    "xsub: note: 4 pictures reached outside the video crop "
                    "720x400+0+88 and moved inside it\n"),
            1u)
      << run.err;
}

// A dot of one pixel shrunk to a tenth each way keeps a hundredth of its alpha, which shows on
// no background: every picture is left out, and the run says so before it says there is no
// packet to write.
TEST_F(VideoFitCommand, SaysHowManyPicturesResizedToNothing) {
  std::vector<xsub::testing::VobSubUnitToWrite> units;
  for (uint32_t i = 0; i < 3; ++i) {
    units.push_back(xsub::testing::StrokeUnit(1000 + 2000 * i, 4, 2));
    units.back().indices = {0, 1, 0, 0, 0, 0, 0, 0};
  }
  WriteVobSub("dots", units, 720, 576);
  const Outcome kept = Run({"convert", "dots.idx", "-o", "kept"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.out.find("3 packets"), std::string::npos) << kept.out;
  const Outcome run = Run({"convert", "dots.idx", "-o", "track", "--frame", "72x58"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(CountOf(run.err,
                    "xsub: note: 3 pictures showed nothing once resized to 72x58 and were left "
                    "out\n"),
            1u)
      << run.err;
  EXPECT_NE(run.err.find("the track holds no packet"), std::string::npos) << run.err;
}

TEST_F(VideoFitCommand, ReadsHdPicturesBehindAnSdIndexInTheSourceFrame) {
  std::vector<xsub::testing::VobSubUnitToWrite> units;
  for (uint32_t i = 0; i < 3; ++i) {
    units.push_back(xsub::testing::StrokeUnit(1000 + 2000 * i, 800, 70));
    units.back().x = 560;
    units.back().y = 941;
  }
  WriteVobSub("hd", units, 720, 576);
  const Outcome refused = Run({"convert", "hd.idx", "-o", "track"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--source-frame WxH"), std::string::npos) << refused.err;
  const Outcome run = Run(
      {"convert", "hd.idx", "-o", "track", "--source-frame", "1920x1080", "--frame", "1280x720"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("3 packets"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1280 x 720"), std::string::npos) << run.out;
}

TEST_F(VideoFitCommand, DrawsAScriptAtTheSourceFrame) {
  const Outcome alone = Run({"convert", "film.srt", "-o", "alone", "--source-frame", "1920x1080"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.out.find("1920 x 1080"), std::string::npos) << alone.out;
  const Outcome resized = Run({"convert", "film.srt", "-o", "resized", "--source-frame",
                               "1920x1080", "--frame", "720x576"});
  ASSERT_EQ(resized.status, 0) << resized.err;
  EXPECT_NE(resized.out.find("720 x 576"), std::string::npos) << resized.out;
}

TEST_F(VideoFitCommand, RefusesAValueItCannotReadInOneLine) {
  const struct {
    std::vector<std::string> options;
    const char* line;
  } cases[] = {
      {{"--video-crop", "1920x800"},
       "xsub: --video-crop '1920x800': expected WIDTHxHEIGHT+LEFT+TOP, the area of the frame the "
       "video keeps, e.g. 1920x800+0+140"},
      {{"--video-crop", "0x800+0+0"},
       "xsub: --video-crop '0x800+0+0': expected WIDTHxHEIGHT+LEFT+TOP"},
      {{"--video-crop", "1920x800+-1+0"},
       "xsub: --video-crop '1920x800+-1+0': expected WIDTHxHEIGHT+LEFT+TOP"},
      {{"--shift", "--0.5"},
       "xsub: --shift '--0.5': expected a TIME with an optional + or - before it, e.g. -0.5 or "
       "+0:00:01.500, up to 99:59:59.999 either way"},
      {{"--shift", "-100:00:00.000"}, "xsub: --shift '-100:00:00.000': expected a TIME"},
      {{"--fps-from", "25"},
       "xsub: --fps-from without --fps-to: a change of frame rate needs the rate to change from "
       "and the one to change to"},
      {{"--fps-to", "25"}, "xsub: --fps-to without --fps-from"},
      {{"--fps-from", "0", "--fps-to", "25"},
       "xsub: --fps-from '0': expected frames a second from 1 to 1000"},
      {{"--fps-from", "25", "--fps-to", "24000/1"}, "xsub: --fps-to '24000/1': expected frames"},
      {{"--source-frame", "1920"}, "xsub: --source-frame '1920': expected WIDTHxHEIGHT"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"convert", "film.sup", "-o", "track"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.status, 2) << c.line;
    EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << run.err;
    EXPECT_EQ(CountOf(run.err, "\n"), 1u) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "track")) << c.line;
  }
}

TEST_F(VideoFitCommand, RefusesACropOutsideTheSourceFrame) {
  const Outcome run = Run({"convert", "film.sup", "-o", "track", "--video-crop", "1920x800+0+400"});
  EXPECT_EQ(run.status, 1);
  // The line names the file, as every refusal does.
  EXPECT_EQ(run.err.rfind("xsub: film.sup: the video crop 1920x800+0+400 reaches outside the "
                          "source frame, 1920x1080",
                          0),
            0u)
      << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "track"));
}

}  // namespace
}  // namespace xsub::tool
