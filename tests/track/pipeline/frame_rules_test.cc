// The frame rules every input passes, through each reader: an odd picture at the frame's
// bottom gains its row above (so that the track stays inside the frame and reads back), and a
// picture that shows nothing becomes no packet.
#include "track/pipeline/frame_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "stand_in_reducer.h"
#include "support/disc/disc_samples.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/png_at_place.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::ScratchDirectory;

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  testing::WriteAll(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// A 4 x 3 picture of index 1 whose last row is the frame's last, in the input of each reader.
struct OddAtTheBottom {
  const char* reader;
  int32_t frameHeight;
  int32_t top;  // of the picture as the input places it
  // Writes the input into the directory and returns the file to convert.
  std::function<std::filesystem::path(const ScratchDirectory&)> write;
};

const std::vector<uint8_t> kOnes(12, 1);

std::vector<OddAtTheBottom> OddAtTheBottomCases() {
  return {
      {"PGS", 1080, 1077,
       [](const ScratchDirectory& dir) {
         xsub::testing::PgsWriter writer;
         writer.EpochWith(90000, 1920, 1080, {{1, 235, 128, 128, 255}}, {{10, 1077, 4, 3, kOnes}});
         writer.Clear(180000, 1920, 1080);
         WriteBytes(dir / "odd.sup", writer.bytes());
         return dir / "odd.sup";
       }},
      {"VobSub", 576, 573,
       [](const ScratchDirectory& dir) {
         xsub::testing::VobSubUnitToWrite unit;
         unit.ms = 1000;
         unit.stopDate = 88;
         unit.x = 10;
         unit.y = 573;
         unit.width = 4;
         unit.height = 3;
         unit.indices = kOnes;
         const xsub::testing::VobSubFilesBytes files = xsub::testing::WriteVobSub(
             {unit}, {"en"}, xsub::testing::SampleVobSubPalette(), 720, 576);
         testing::WriteAll(dir / "odd.idx", files.idx);
         WriteBytes(dir / "odd.sub", files.sub);
         return dir / "odd.idx";
       }},
      {"BDN XML", 1080, 1077,
       [](const ScratchDirectory& dir) {
         const std::vector<Rgba> palette = {{0, 0, 0, 0}, {255, 255, 255, 255}};
         WriteBytes(dir / "odd.png", WritePalettedPng(4, 3, kOnes, palette, {"odd.png"}));
         testing::WriteAll(
             dir / "odd.xml",
             "<?xml version=\"1.0\"?>\n<BDN Version=\"0.93\"><Description>"
             "<Format VideoFormat=\"1080p\" FrameRate=\"25\" DropFrame=\"False\"/></Description>"
             "<Events><Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\" Forced=\"False\">"
             "<Graphic Width=\"4\" Height=\"3\" X=\"10\" Y=\"1077\">odd.png</Graphic></Event>"
             "</Events></BDN>\n");
         return dir / "odd.xml";
       }},
  };
}

// Each reader's track reads back, the picture a row higher with a transparent row above it.
TEST(FrameRules, AnOddPictureAtTheFrameBottomGainsItsRowAboveForEveryReader) {
  for (const OddAtTheBottom& c : OddAtTheBottomCases()) {
    SCOPED_TRACE(c.reader);
    ScratchDirectory dir;
    const std::filesystem::path input = c.write(dir);
    for (const bool whole : {false, true}) {
      Report report;
      const std::filesystem::path out = dir / (whole ? "whole" : "streamed");
      if (whole) {
        const Track track = ReadTrack(input, {}, report);
        WriteTrackDirectory(EncodeTrack(track, PictureByPictureReducer(), 1, report), out);
      } else {
        ConvertTrackToDirectory(input, {}, PictureByPictureReducer(), out, report);
      }
      const Manifest manifest = ReadTrackDirectory(out);  // refuses a packet outside the frame
      ASSERT_EQ(manifest.packets.size(), 1u);
      const PacketEntry& entry = manifest.packets[0];
      EXPECT_EQ(manifest.frameHeight, c.frameHeight);
      EXPECT_EQ(entry.geometry.top, c.top - 1);
      EXPECT_EQ(entry.geometry.height, 4);
      const DecodedPacket decoded = DecodePacket(testing::ReadAll(out / entry.file), {entry.file});
      const std::vector<uint8_t> above(decoded.indices.begin(), decoded.indices.begin() + 4);
      EXPECT_EQ(above, std::vector<uint8_t>(4, 0));
      EXPECT_EQ(std::count(decoded.indices.begin(), decoded.indices.end(), 0), 4);
    }
  }
}

TEST(FrameRules, APictureAboveTheBottomKeepsItsPlaceAndPadsBelow) {
  TimedPicture timed;
  timed.top = 1076;
  timed.picture = {4, 3, std::vector<uint8_t>(48, 255)};
  const FrameContext frame = OutputFrame(1920, 1080, {});
  EXPECT_FALSE(StagesChange(timed, frame));
  timed.top = 1077;
  // Palette indices beside the RGBA gain the same row, in the palette's transparent entry.
  timed.picture.paletted =
      PalettedPixels{std::vector<uint8_t>(12, 0), {{255, 255, 255, 255}, {0, 0, 0, 0}}};
  EXPECT_TRUE(StagesChange(timed, frame));
  ASSERT_TRUE(ApplyPictureStages(timed, frame));
  EXPECT_EQ(timed.top, 1076);
  EXPECT_EQ(timed.picture.height, 4);
  ASSERT_TRUE(timed.picture.paletted);
  std::vector<uint8_t> expected(4, 1);
  expected.resize(16, 0);
  EXPECT_EQ(timed.picture.paletted->indices, expected);
  EXPECT_EQ(std::vector<uint8_t>(timed.picture.rgba.begin(), timed.picture.rgba.begin() + 16),
            std::vector<uint8_t>(16, 0));
  // At the top of the frame there is no row above to gain.
  TimedPicture tall;
  tall.picture = {4, 1081, std::vector<uint8_t>(4 * 1081 * 4, 255)};
  EXPECT_FALSE(StagesChange(tall, frame));
}

// A PGS fade whose last step is transparent: the step shows nothing and becomes no packet; the
// picture before it ends where it did.
TEST(FrameRules, APictureThatShowsNothingBecomesNoPacket) {
  ScratchDirectory dir;
  xsub::testing::PgsWriter writer;
  writer.EpochWith(90000, 1920, 1080, {{1, 235, 128, 128, 255}}, {{10, 900, 4, 2, kOnes}});
  writer.Composition(180000, 1920, 1080, xsub::testing::kPgsNormal, true, 0, {});
  writer.Palette(180000, 0, {{1, 235, 128, 128, 0}});
  writer.End(180000);
  writer.Clear(270000, 1920, 1080);
  WriteBytes(dir / "fade.sup", writer.bytes());
  for (const int32_t jobs : {1, 3}) {
    TrackOptions options;
    options.jobs = jobs;
    Report report;
    const EncodedTrack track =
        ConvertTrack(dir / "fade.sup", options, PictureByPictureReducer(), report);
    ASSERT_EQ(track.pictures.size(), 1u);
    EXPECT_EQ(track.pictures[0].startMs, 1000u);
    EXPECT_EQ(track.pictures[0].endMs, 2000u);
  }
  // A track held whole, with a picture of nothing but transparent pixels between two others.
  Track held;
  held.frameWidth = 64;
  held.frameHeight = 64;
  for (const uint8_t alpha : {uint8_t{255}, uint8_t{0}, uint8_t{255}}) {
    TimedPicture timed;
    timed.startMs = static_cast<uint32_t>(held.pictures.size() * 1000);
    timed.endMs = timed.startMs + 1000;
    timed.picture = {2, 2,
                     std::vector<uint8_t>{255, 255, 255, alpha, 255, 255, 255, alpha, 255, 255, 255,
                                          alpha, 255, 255, 255, alpha}};
    held.pictures.push_back(timed);
  }
  Report report;
  const EncodedTrack encoded = EncodeTrack(
      held, testing::StandInReducer({Color{255, 255, 255}, Color{0, 0, 0}, Color{9, 9, 9}}), 1,
      report);
  ASSERT_EQ(encoded.pictures.size(), 2u);
  EXPECT_EQ(encoded.pictures[0].endMs, 1000u);
  EXPECT_EQ(encoded.pictures[1].startMs, 2000u);
}

}  // namespace
}  // namespace xsub::track
