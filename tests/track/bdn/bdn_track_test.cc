// BDN XML in and out: the fixture's times, positions and pixels, its round trip through a track
// directory, and the faults of indexes that are not BDN or name what is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "bdn_fixture.h"
#include "stand_in_reducer.h"
#include "track/bdn/xml_reader.h"
#include "track/picture/png_at_place.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::Bytes;
using testing::FixturePngs;
using testing::kFixturePalette;
using testing::ScratchDirectory;

std::vector<uint8_t> Rgba(const testing::FixturePng& png) {
  std::vector<uint8_t> rgba;
  for (const uint8_t index : png.indices) {
    rgba.insert(rgba.end(), kFixturePalette[index].begin(), kFixturePalette[index].end());
  }
  return rgba;
}

TEST(BdnRead, TakesTimesPositionsAndPixelsFromTheIndex) {
  ScratchDirectory scratch;
  Report report;
  const Track track = ReadBdnXml(testing::WriteBdnFixture(scratch.path()), {}, report);
  EXPECT_EQ(track.frameWidth, 1920);
  EXPECT_EQ(track.frameHeight, 1080);
  ASSERT_EQ(track.pictures.size(), 3u);
  // 00:00:02:12 at 25 frames a second is 2 s and 12 x 40 ms.
  EXPECT_EQ(track.pictures[0].startMs, 1000u);
  EXPECT_EQ(track.pictures[0].endMs, 2480u);
  EXPECT_EQ(track.pictures[0].left, 100);
  EXPECT_EQ(track.pictures[0].top, 900);
  EXPECT_EQ(track.pictures[0].picture.rgba, Rgba(FixturePngs()[0]));
  EXPECT_EQ(track.pictures[1].left, 101);
  EXPECT_EQ(track.pictures[1].picture.rgba, Rgba(FixturePngs()[1]));
  EXPECT_EQ(track.pictures[1].source.event, 2);
  EXPECT_EQ(track.pictures[1].source.line, 14);
  // Two graphics at once become one picture over both: c at (10,10), d at (14,12).
  const TimedPicture& both = track.pictures[2];
  EXPECT_EQ(both.endMs, 6200u);
  EXPECT_EQ(both.left, 10);
  EXPECT_EQ(both.top, 10);
  EXPECT_EQ(both.picture.width, 6);
  EXPECT_EQ(both.picture.height, 4);
  const std::vector<uint8_t> corner(both.picture.rgba.begin(), both.picture.rgba.begin() + 8);
  EXPECT_EQ(corner, (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255}));
  const std::size_t lastPixel = (4 * 6 - 1) * 4;
  EXPECT_EQ(both.picture.rgba[lastPixel], 128);
  EXPECT_EQ(both.picture.rgba[lastPixel + 3], 255);
  EXPECT_EQ(both.picture.rgba[2 * 4 + 3], 0);  // between the two
}

TEST(BdnRoundTrip, KeepsTimesPositionsAndPixels) {
  ScratchDirectory scratch;
  Report report;
  const std::filesystem::path xml = testing::WriteBdnFixture(scratch.path());
  const Track track = ReadBdnXml(xml, {}, report);
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  WriteTrackDirectory(track, reduce, scratch / "packets", {}, report);
  BdnWriteOptions options;
  options.title = "again";
  options.fps = 25;  // the fixture's own
  WriteBdnXml(scratch / "packets", scratch / "out", options, report);
  EXPECT_EQ(testing::ListDirectory(scratch / "out"),
            (std::vector<std::string>{"again.xml", "again_0001.png", "again_0002.png",
                                      "again_0003.png"}));
  const std::vector<uint8_t> index = testing::ReadAll(scratch / "out" / "again.xml");
  const BdnIndex reread = ParseBdnIndex(index, "again.xml", {}, report);
  ASSERT_EQ(reread.events.size(), 3u);
  const uint32_t starts[] = {1000, 3000, 5000};
  const uint32_t ends[] = {2480, 4000, 6200};
  const int32_t lefts[] = {100, 101, 10};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(reread.events[i].startMs, starts[i]) << i;
    EXPECT_EQ(reread.events[i].endMs, ends[i]) << i;
    ASSERT_EQ(reread.events[i].graphics.size(), 1u);
    EXPECT_EQ(reread.events[i].graphics[0].x, lefts[i]) << i;
  }
  const Track back = ReadBdnXml(scratch / "out" / "again.xml", {}, report);
  ASSERT_EQ(back.pictures.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.pictures[i].picture.rgba, track.pictures[i].picture.rgba) << i;
    EXPECT_EQ(back.pictures[i].top, track.pictures[i].top) << i;
  }
  EXPECT_TRUE(report.problems.empty());
}

TEST(BdnRoundTrip, KeepsDropFrameTimecodes) {
  ScratchDirectory scratch;
  std::string xml = testing::ReadText(testing::Fixture("three_events.xml"));
  const std::string rate = "FrameRate=\"25\" DropFrame=\"False\"";
  xml.replace(xml.find(rate), rate.size(), "FrameRate=\"29.97\" DropFrame=\"True\"");
  xml.replace(xml.find("00:00:01:00\" OutTC"), 11, "00:01:00;02");
  xml.replace(xml.find("00:00:02:12\""), 11, "00:01:01;00");
  testing::WriteBdnFixture(scratch.path());
  testing::WriteAll(scratch / "three_events.xml", xml);
  Report report;
  const Track track = ReadBdnXml(scratch / "three_events.xml", {}, report);
  ASSERT_EQ(track.pictures.size(), 3u);
  // Frame 1800 at 30000/1001 frames a second; the first event now comes last.
  EXPECT_EQ(track.pictures[2].startMs, 60060u);
  WriteTrackDirectory(track, testing::StandInReducer(testing::kWhiteBlackGrey), scratch / "packets",
                      {}, report);
  BdnWriteOptions options;
  options.fps = 29.97;
  options.dropFrame = true;
  WriteBdnXml(scratch / "packets", scratch / "out", options, report);
  const std::string out = testing::ReadText(scratch / "out" / "track.xml");
  EXPECT_NE(out.find("<Event InTC=\"00:01:00:02\" OutTC=\"00:01:01:00\""), std::string::npos)
      << out;
  EXPECT_NE(out.find("FrameRate=\"29.97\" DropFrame=\"True\""), std::string::npos);
}

std::string BdnWith(const std::string& format, const std::string& events) {
  return "<?xml version=\"1.0\"?>\n<BDN Version=\"0.93\">\n<Description>\n" + format +
         "\n</Description>\n<Events>\n" + events + "\n</Events>\n</BDN>\n";
}

const char kFormat25[] = "<Format VideoFormat=\"1080p\" FrameRate=\"25\" DropFrame=\"False\"/>";
const char kGoodEvent[] =
    "<Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\"><Graphic Width=\"4\" Height=\"2\" "
    "X=\"0\" Y=\"0\">a.png</Graphic></Event>";

TEST(BdnFaults, AreToldWithTheirPlace) {
  const struct {
    const char* name;
    std::string xml;
    const char* message;
  } cases[] = {
      {"an empty file", "", "in.xml: the file is empty"},
      {"not XML", "garbage\n", "in.xml:1: not well-formed XML: No document element found"},
      {"a cut-off file", BdnWith(kFormat25, kGoodEvent).substr(0, 120),
       "in.xml:4: not well-formed XML: Start-end tags mismatch"},
      {"XML that is not BDN", "<?xml version=\"1.0\"?>\n<html><body/></html>",
       "in.xml:2: not a BDN XML index: the root element is <html>, not <BDN>"},
      {"no frame rate", BdnWith("<Format VideoFormat=\"1080p\"/>", kGoodEvent),
       "in.xml:4: <Format> has no FrameRate"},
      {"an unknown frame rate",
       BdnWith("<Format VideoFormat=\"1080p\" FrameRate=\"26\"/>", kGoodEvent),
       "in.xml:4: FrameRate \"26\" is none of 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 "
       "(drop-frame at 29.97 and 59.94 only)"},
      {"an unknown frame size",
       BdnWith("<Format VideoFormat=\"4320p\" FrameRate=\"25\"/>", kGoodEvent),
       "in.xml:4: VideoFormat \"4320p\" names no known frame size; give the frame size"},
      {"a bad timecode",
       BdnWith(kFormat25, std::string(kGoodEvent) + "\n<Event InTC=\"00:00:03:25\" "
                                                    "OutTC=\"00:00:04:00\"/>"),
       "in.xml:8: event 2: InTC \"00:00:03:25\" is not a timecode HH:MM:SS:FF at 25 frames a "
       "second"},
      {"an end before its start",
       BdnWith(kFormat25, "<Event InTC=\"00:00:03:00\" OutTC=\"00:00:02:00\"/>"),
       "in.xml:7: event 1: OutTC comes before InTC"},
      {"no graphic", BdnWith(kFormat25, "<Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\"/>"),
       "in.xml:7: event 1: <Event> holds no <Graphic>"},
      {"a bad width",
       BdnWith(kFormat25,
               "<Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\">\n<Graphic "
               "Width=\"4x\" Height=\"2\" X=\"0\" Y=\"0\">a.png</Graphic></Event>"),
       "in.xml:8: event 1: <Graphic> Width \"4x\": a whole number from 1 to 65535 is needed"},
      {"no events", BdnWith(kFormat25, ""), "in.xml:6: the index holds no <Event>"},
  };
  for (const auto& c : cases) {
    Report report;
    try {
      ParseBdnIndex(Bytes(c.xml), "in.xml", {}, report);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
}

TEST(BdnFaults, NameAMissingOrBrokenPngAtTheGraphicThatNamesIt) {
  const struct {
    const char* name;
    std::optional<std::string> png;  // none: no file
    const char* message;             // its start; the decoder tells the rest
  } cases[] = {
      {"a missing PNG", std::nullopt, "cannot open a.png: No such file or directory"},
      {"a directory", "", "a.png is a directory, not a file"},
      {"no PNG", "GIF89a", "a.png: not a PNG image"},
      {"a cut PNG", std::string("\x89PNG\r\n\x1A\n cut"), "a.png: libpng: "},
  };
  for (const auto& c : cases) {
    ScratchDirectory scratch;
    testing::WriteAll(scratch / "in.xml", BdnWith(kFormat25, kGoodEvent));
    if (!c.png) {
    } else if (c.png->empty()) {
      std::filesystem::create_directory(scratch / "a.png");
    } else {
      testing::WriteAll(scratch / "a.png", *c.png);
    }
    Report report;
    try {
      ReadBdnXml(scratch / "in.xml", {}, report);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TrackError& error) {
      EXPECT_EQ(error.problem().place.file, (scratch / "in.xml").string()) << c.name;
      EXPECT_EQ(error.problem().place.line, 7) << c.name;
      EXPECT_EQ(error.problem().place.event, 1) << c.name;
      EXPECT_EQ(error.problem().message.rfind(c.message, 0), 0u) << c.name << ": " << error.what();
    }
  }
}

TEST(BdnFaults, TakeTheFrameSizeGivenForAnUnknownFormatWithANote) {
  Report report;
  BdnReadOptions options;
  options.fallbackWidth = 3840;
  options.fallbackHeight = 2160;
  const BdnIndex index =
      ParseBdnIndex(Bytes(BdnWith("<Format VideoFormat=\"4k\" FrameRate=\"25\"/>", kGoodEvent)),
                    "in.xml", options, report);
  EXPECT_EQ(index.frameWidth, 3840);
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0], "in.xml: VideoFormat \"4k\" names no known frame; using 3840 x 2160");
}

// The frame of UHD discs, which export names for a track of it.
TEST(BdnIndex, KnowsTheFrameOf2160p) {
  Report report;
  const BdnIndex index = ParseBdnIndex(
      Bytes(BdnWith("<Format VideoFormat=\"2160p\" FrameRate=\"23.976\"/>", kGoodEvent)), "in.xml",
      {}, report);
  EXPECT_EQ(index.frameWidth, 3840);
  EXPECT_EQ(index.frameHeight, 2160);
  EXPECT_TRUE(report.notes.empty());
}

TEST(BdnFaults, LeaveTheRestInKeepGoingMode) {
  Report report;
  report.keepGoing = true;
  const BdnIndex index =
      ParseBdnIndex(Bytes(BdnWith(kFormat25, "<Event InTC=\"bad\" OutTC=\"00:00:02:00\"/>\n" +
                                                 std::string(kGoodEvent))),
                    "in.xml", {}, report);
  ASSERT_EQ(index.events.size(), 1u);
  EXPECT_EQ(index.events[0].place.event, 2);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].place.line, 7);
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(BdnWrite, LeavesNothingWhenAPacketCannotBeDrawn) {
  ScratchDirectory scratch;
  Report report;
  const Track track = ReadBdnXml(testing::WriteBdnFixture(scratch.path()), {}, report);
  WriteTrackDirectory(track, testing::StandInReducer(testing::kWhiteBlackGrey), scratch / "packets",
                      {}, report);
  // The third packet keeps its size but loses its header's field offset: it cannot be drawn,
  // which the check of the whole directory finds before any PNG is written.
  const std::filesystem::path third = scratch / "packets" / "00003.xsub";
  std::vector<uint8_t> bytes = testing::ReadAll(third);
  bytes[39] = 0xFF;
  bytes[40] = 0xFF;
  testing::WriteAll(third, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  try {
    WriteBdnXml(scratch / "packets", scratch / "out", {}, report);
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_NE(std::string(error.what()).find("track.json: packet 3 (00003.xsub): not a packet: "),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(testing::ListDirectory(scratch.path()),
            (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png", "packets",
                                      "three_events.xml"}));
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(BdnRead, FindsPngsWithNonAsciiNames) {
  ScratchDirectory scratch;
  const std::filesystem::path xml = testing::WriteBdnFixture(scratch.path());
  std::string index = testing::ReadText(xml);
  index.replace(index.find(">a.png<"), 7, ">\xC3\xBC\xC3\xA9.png<");
  testing::WriteAll(xml, index);
  std::filesystem::rename(scratch / "a.png",
                          scratch.path() / std::filesystem::u8path("\xC3\xBC\xC3\xA9.png"));
  Report report;
  const Track track = ReadBdnXml(xml, {}, report);
  ASSERT_EQ(track.pictures.size(), 3u);
  EXPECT_EQ(track.pictures[0].picture.width, 4);
}

// Composed picture by picture on the jobs, the packets of the track read whole, and the
// index's language and VideoFormat with them.
TEST(BdnConvert, GivesThePacketsOfTheTrackReadWholeForAnyJobCount) {
  ScratchDirectory scratch;
  Report report;
  const std::filesystem::path xml = testing::WriteBdnFixture(scratch.path());
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  const EncodedTrack whole = EncodeTrack(ReadBdnXml(xml, {}, report), reduce, 1, report);
  ASSERT_FALSE(whole.pictures.empty());
  for (const int32_t jobs : {1, 3}) {
    BdnReadOptions options;
    options.jobs = jobs;
    std::size_t told = 0;
    options.progress = [&told](std::size_t done, std::size_t) { told = done; };
    const EncodedTrack streamed = ConvertBdnXml(xml, options, reduce, report);
    ASSERT_EQ(streamed.pictures.size(), whole.pictures.size()) << jobs;
    EXPECT_EQ(told, whole.pictures.size()) << jobs;
    for (std::size_t i = 0; i < whole.pictures.size(); ++i) {
      const std::span<const uint8_t> a = streamed.pictures[i].packet.bytes();
      const std::span<const uint8_t> b = whole.pictures[i].packet.bytes();
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << jobs << " " << i;
    }
    EXPECT_EQ(streamed.language, whole.language);
    EXPECT_EQ(streamed.bdn.videoFormat, whole.bdn.videoFormat);
  }
  EXPECT_TRUE(report.problems.empty());
}

}  // namespace
}  // namespace xsub::track
