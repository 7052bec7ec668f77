// xsub convert and xsub info on a disc's tracks (PGS .sup, VobSub .idx/.sub), run as a user runs
// them: the tracks written, what info says, the one line a damaged stream gets, and tracks
// that went through Matroska with mkvmerge and mkvextract.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/disc/disc_samples.h"
#include "tool_process.h"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Outcome;

void WriteText(const fs::path& path, const std::string& text) {
  test::WriteBytes(path, Bytes(text.begin(), text.end()));
}

std::size_t CountOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

std::vector<std::pair<std::string, Bytes>> Contents(const fs::path& directory) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    files.emplace_back(entry.path().filename().string(), test::ReadBytes(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class DiscCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(dir_ / "film.sup", xsub::testing::SamplePgs());
    const xsub::testing::VobSubFilesBytes vobsub = xsub::testing::SampleVobSub();
    WriteText(dir_ / "film.idx", vobsub.idx);
    test::WriteBytes(dir_ / "film.sub", vobsub.sub);
  }
  Outcome Run(const std::vector<std::string>& arguments) {
    return test::RunTool(XSUB_TOOL_PATH, dir_.path(), arguments);
  }
  test::ScratchDirectory dir_;
};

TEST_F(DiscCommands, ConvertsAPgsStreamWithItsFrameAndTimes) {
  const Outcome run = Run({"convert", "film.sup", "-o", "track"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The fade splits the first picture in two; the clearing sets end each picture.
  EXPECT_NE(run.out.find("4 packets"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1920 x 1080, shown 0:00:01.000 to 0:00:08.000"), std::string::npos)
      << run.out;
  const std::string manifest = test::ReadText(dir_ / "track/track.json");
  for (const char* times :
       {"\"startMs\": 1000, \"endMs\": 2000", "\"startMs\": 2000, \"endMs\": 3000",
        "\"startMs\": 4000, \"endMs\": 6000", "\"startMs\": 7000, \"endMs\": 8000"}) {
    EXPECT_NE(manifest.find(times), std::string::npos) << times << "\n" << manifest;
  }
}

TEST_F(DiscCommands, ConvertsTheVobSubTrackAskedFor) {
  const struct {
    std::vector<std::string> choice;
    const char* packets;
  } cases[] = {
      {{}, "4 packets"},  // langidx 0: English
      {{"--language", "fr"}, "2 packets"},
      {{"--track", "1"}, "2 packets"},
      {{"--forced-only"}, "1 packets"},
  };
  int run = 0;
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"convert", "film.idx", "-o", "t" + std::to_string(run++)};
    arguments.insert(arguments.end(), c.choice.begin(), c.choice.end());
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(c.packets), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("720 x 576"), std::string::npos) << outcome.out;
  }
  const Outcome missing = Run({"convert", "film.idx", "-o", "none", "--language", "de"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no track \"de\"; the index holds 0 (en), 1 (fr)"), std::string::npos)
      << missing.err;
}

TEST_F(DiscCommands, EndsAUnitWithoutStopDateAtTheNextUnit) {
  ASSERT_EQ(Run({"convert", "film.idx", "-o", "track"}).status, 0);
  const std::string manifest = test::ReadText(dir_ / "track/track.json");
  EXPECT_NE(manifest.find("\"startMs\": 5000, \"endMs\": 7000"), std::string::npos) << manifest;
  // 176 date units of 1024 / 90000 s are 2002.5 ms, cut at the next unit's start.
  EXPECT_NE(manifest.find("\"startMs\": 7000, \"endMs\": 9000"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("\"startMs\": 1000, \"endMs\": 4004"), std::string::npos) << manifest;
}

TEST_F(DiscCommands, InfoTellsTracksLanguagesPicturesAndForcedCounts) {
  const Outcome vobsub = Run({"info", "film.idx"});
  ASSERT_EQ(vobsub.status, 0) << vobsub.err;
  EXPECT_NE(vobsub.out.find("film.idx (VobSub)"), std::string::npos) << vobsub.out;
  EXPECT_NE(vobsub.out.find("track 0 (en)       4 pictures, 1 forced, shown 0:00:01.000 to "
                            "0:00:11.002"),
            std::string::npos)
      << vobsub.out;
  EXPECT_NE(vobsub.out.find("track 1 (fr)       2 pictures, 0 forced"), std::string::npos)
      << vobsub.out;
  const Outcome pgs = Run({"info", "film.sup", "--json"});
  ASSERT_EQ(pgs.status, 0) << pgs.err;
  EXPECT_NE(pgs.out.find("\"kind\": \"PGS\""), std::string::npos) << pgs.out;
  EXPECT_NE(pgs.out.find("\"pictures\": 4, \"forced\": 1, \"startMs\": 1000, \"endMs\": 8000"),
            std::string::npos)
      << pgs.out;
}

// What the disc said of its pictures and of its track, kept through convert into export: the
// forced pictures (a PGS object's flag, a VobSub forced start) and the VobSub track's language,
// written as BDN XML spells it; each at the rate of its frame's video.
TEST_F(DiscCommands, ExportKeepsTheForcedPicturesAndTheLanguageOfTheTrackChosen) {
  const struct {
    std::vector<std::string> input;
    const char* language;  // in track.json, or nothing
    const char* code;      // in the export
    std::size_t forced;
    std::size_t unforced;
    const char* format;
  } cases[] = {
      {{"film.sup"}, nullptr, "und", 1, 3, "VideoFormat=\"1080p\" FrameRate=\"23.976\""},
      {{"film.sup", "--forced-only"}, nullptr, "und", 1, 0, "FrameRate=\"23.976\""},
      {{"film.idx"}, "en", "eng", 1, 3, "VideoFormat=\"576i\" FrameRate=\"25\""},
      {{"film.idx", "--forced-only"}, "en", "eng", 1, 0, "FrameRate=\"25\""},
      {{"film.idx", "--language", "fr"}, "fr", "fra", 0, 2, "FrameRate=\"25\""},
      {{"film.idx", "--track", "1"}, "fr", "fra", 0, 2, "FrameRate=\"25\""},
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::string track = "t" + std::to_string(run), out = "b" + std::to_string(run++);
    std::vector<std::string> arguments = {"convert", c.input[0], "-o", track};
    arguments.insert(arguments.end(), c.input.begin() + 1, c.input.end());
    const std::string name = arguments[1] + (c.input.size() > 1 ? " " + c.input[1] : "");
    ASSERT_EQ(Run(arguments).status, 0) << name;
    const std::string manifest = test::ReadText(dir_ / track / "track.json");
    if (c.language == nullptr) {
      EXPECT_EQ(manifest.find("\"language\""), std::string::npos) << name << "\n" << manifest;
    } else {
      EXPECT_NE(manifest.find(std::string("\"language\": \"") + c.language + "\",\n"),
                std::string::npos)
          << name << "\n"
          << manifest;
    }
    EXPECT_EQ(CountOf(manifest, "\"forced\": true"), c.forced) << name;
    EXPECT_EQ(CountOf(manifest, "\"forced\": false"), c.unforced) << name;
    const Outcome info = Run({"info", track});
    EXPECT_NE(info.out.find(", " + std::to_string(c.forced) + " forced\n"), std::string::npos)
        << name << "\n"
        << info.out;
    const std::size_t language = info.out.find("\nlanguage           ");
    EXPECT_EQ(language == std::string::npos ? "" : info.out.substr(language + 20, 2),
              c.language == nullptr ? "" : c.language)
        << name << "\n"
        << info.out;
    const Outcome exported = Run({"export", track, "-o", out});
    ASSERT_EQ(exported.status, 0) << name << ": " << exported.err;
    const std::string xml = test::ReadText(dir_ / out / "track.xml");
    EXPECT_NE(xml.find(std::string("<Language Code=\"") + c.code + "\"/>"), std::string::npos)
        << name;
    EXPECT_NE(xml.find(c.format), std::string::npos) << name << "\n" << xml;
    EXPECT_EQ(CountOf(xml, "Forced=\"True\""), c.forced) << name;
    EXPECT_EQ(CountOf(xml, "Forced=\"False\""), c.unforced) << name;
  }
}

// An index whose id names no language (rippers write "--" for a track of none): told, not kept,
// and the export says und.
TEST_F(DiscCommands, KeepsNoLanguageOfAnIdThatIsNoCode) {
  std::string idx = test::ReadText(dir_ / "film.idx");
  const std::size_t id = idx.find("\nid: en,");
  ASSERT_NE(id, std::string::npos) << idx;
  idx.replace(id + 5, 2, "--");
  const std::size_t line = CountOf(idx.substr(0, id + 1), "\n") + 1;
  WriteText(dir_ / "film.idx", idx);
  const Outcome run = Run({"convert", "film.idx", "-o", "track"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.err.find("xsub: note: film.idx: line " + std::to_string(line) +
                   ": the track's language \"--\" is no language code; the track keeps none\n"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(test::ReadText(dir_ / "track/track.json").find("\"language\""), std::string::npos);
  ASSERT_EQ(Run({"export", "track", "-o", "bdn"}).status, 0);
  EXPECT_NE(test::ReadText(dir_ / "bdn/track.xml").find("<Language Code=\"und\"/>"),
            std::string::npos);
}

TEST_F(DiscCommands, InfoTellsDamageInAPicturesRunLengthCode) {
  // A last display set whose object's code overruns its line: found only by decoding it.
  xsub::testing::PgsWriter tail;
  tail.Composition(900000, 1920, 1080, xsub::testing::kPgsEpochStart, false, 0,
                   {{0, 0, 0, false, {}}});
  tail.Palette(900000, 0, {{1, 235, 128, 128, 255}});
  tail.Object(900000, 0, 2, 1, {0x00, 0x83, 0x01, 0x00, 0x00});
  tail.End(900000);
  Bytes stream = xsub::testing::SamplePgs();
  const std::size_t offset = stream.size();
  stream.insert(stream.end(), tail.bytes().begin(), tail.bytes().end());
  test::WriteBytes(dir_ / "bad.sup", stream);
  const Outcome run = Run({"info", "bad.sup"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("stream             4 pictures"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("bad.sup: byte " + std::to_string(offset) +
                         ", 00:00:10.000: display set 8: object 0: the run-length code overruns"),
            std::string::npos)
      << run.out;
}

TEST_F(DiscCommands, WritesTheSameBytesForAnyJobCount) {
  for (const char* input : {"film.sup", "film.idx"}) {
    ASSERT_EQ(Run({"convert", input, "-o", "one", "--jobs", "1"}).status, 0);
    ASSERT_EQ(Run({"convert", input, "-o", "eight", "--jobs", "8"}).status, 0);
    EXPECT_EQ(Contents(dir_ / "one"), Contents(dir_ / "eight")) << input;
    fs::remove_all(dir_ / "one");
    fs::remove_all(dir_ / "eight");
  }
}

// Cuts the sample stream in the middle of its fourth display set's object.
TEST_F(DiscCommands, ADamagedStreamStopsWithOneLineUnlessKeepGoing) {
  Bytes stream = xsub::testing::SamplePgs();
  // The second set's PCS is at a known offset: after the first set. Damage its palette id.
  xsub::testing::PgsWriter first;
  first.EpochWith(90000, 1920, 1080, {{1, 235, 128, 128, 255}, {2, 16, 128, 128, 255}},
                  {{600, 900, 240, 60, xsub::testing::StrokePicture(240, 60, 0)}});
  const std::size_t second = first.bytes().size();
  ASSERT_EQ(stream[second], 'P');
  stream[second + 13 + 9] = 5;  // the palette update now shows palette 5, never defined
  test::WriteBytes(dir_ / "bad.sup", stream);
  const Outcome strict = Run({"convert", "bad.sup", "-o", "track"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(CountOf(strict.err, "\n"), 1u) << strict.err;
  EXPECT_NE(strict.err.find("bad.sup: byte " + std::to_string(second) +
                            ", 00:00:02.000: display set 2: it shows palette 5, never defined"),
            std::string::npos)
      << strict.err;
  EXPECT_FALSE(fs::exists(dir_ / "track"));
  const Outcome lenient = Run({"convert", "bad.sup", "-o", "track", "--keep-going"});
  EXPECT_EQ(lenient.status, 1);
  EXPECT_NE(lenient.out.find("3 packets"), std::string::npos) << lenient.out;
  EXPECT_NE(lenient.err.find("display set 2"), std::string::npos) << lenient.err;
}

// Rips often begin after a composition, and unfinished copies end inside a display set: the
// first are shown whole with one note, the second refused with a way to keep what came before.
TEST_F(DiscCommands, ConvertsAStreamThatBeginsInsideADisplaySetAndRefusesOneCutShort) {
  xsub::testing::PgsWriter lead;
  lead.End(0);
  Bytes begun = lead.bytes();
  const Bytes sample = xsub::testing::SamplePgs();
  begun.insert(begun.end(), sample.begin(), sample.end());
  test::WriteBytes(dir_ / "begun.sup", begun);
  const Outcome run = Run({"convert", "begun.sup", "-o", "begun"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("4 packets"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("begun.sup: 1 segment before the first composition (bytes 0 to 12) "
                         "skipped: the stream begins inside a display set\n"),
            std::string::npos)
      << run.err;
  // The last set, which clears the screen, loses the last 5 bytes of its end segment.
  test::WriteBytes(dir_ / "cut.sup", Bytes(sample.begin(), sample.end() - 5));
  const Outcome strict = Run({"convert", "cut.sup", "-o", "cut"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(CountOf(strict.err, "\n"), 1u) << strict.err;
  EXPECT_NE(strict.err.find("display set 7: the display set is cut short: the stream ends before "
                            "its end segment (--keep-going converts the pictures before the cut)"),
            std::string::npos)
      << strict.err;
  const Outcome lenient = Run({"convert", "cut.sup", "-o", "cut", "--keep-going"});
  EXPECT_NE(lenient.out.find("4 packets"), std::string::npos) << lenient.out;
}

// A picture of more colours than a packet holds gets a note, which names where it is.
TEST_F(DiscCommands, NotesNameTheDiscPictureByItsByteOffsetAndTime) {
  std::vector<uint8_t> bands(60 * 30);
  for (std::size_t i = 0; i < bands.size(); ++i) bands[i] = static_cast<uint8_t>(1 + i % 60 / 10);
  xsub::testing::PgsWriter writer;
  writer.Clear(0, 1920, 1080);
  const std::size_t offset = writer.bytes().size();
  writer.EpochWith(90000, 1920, 1080,
                   {{1, 81, 240, 90, 255},
                    {2, 145, 34, 54, 255},
                    {3, 41, 110, 240, 255},
                    {4, 210, 146, 16, 255},
                    {5, 235, 128, 128, 255},
                    {6, 16, 128, 128, 255}},
                   {{100, 900, 60, 30, bands}});
  writer.Clear(180000, 1920, 1080);
  test::WriteBytes(dir_ / "bands.sup", writer.bytes());
  const Outcome run = Run({"convert", "bands.sup", "-o", "track"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("bands.sup: byte " + std::to_string(offset) +
                         ", 00:00:01.000: more colours than a packet's three"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("event"), std::string::npos) << run.err;
}

TEST_F(DiscCommands, ResizesTheStreamToFrame) {
  for (const char* palette : {"--quiet", "--shared-palette"}) {
    const Outcome run = Run({"convert", "film.sup", "-o", "track", "--frame", "1280x720", palette});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1280 x 720"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("own frame"), std::string::npos) << run.err;
    fs::remove_all(dir_ / "track");
  }
}

// A unit of strokes, width x height at x,y, from ms for 1.024 s.
xsub::testing::VobSubUnitToWrite VobSubUnit(uint32_t ms, uint16_t x, uint16_t y, int width,
                                            int height) {
  xsub::testing::VobSubUnitToWrite unit = xsub::testing::StrokeUnit(ms, width, height);
  unit.x = x, unit.y = y;
  return unit;
}

void WriteVobSub(const fs::path& stem, const std::vector<xsub::testing::VobSubUnitToWrite>& units,
                 int frameWidth, int frameHeight, const std::string& moreLines = "") {
  const xsub::testing::VobSubFilesBytes files = xsub::testing::WriteVobSub(
      units, {"en"}, xsub::testing::SampleVobSubPalette(), frameWidth, frameHeight);
  WriteText(stem.string() + ".idx", files.idx + moreLines);
  test::WriteBytes(stem.string() + ".sub", files.sub);
}

TEST_F(DiscCommands, RefusesAnIndexThatShowsOneLargeUnitPastThePixelCap) {
  // A 4096 x 4096 unit of 8 KB named by 2,100 lines: 2^35 pixels are 2,048 of its pictures.
  std::string lines;
  for (uint32_t second = 2; second <= 2100; ++second) {
    lines +=
        "timestamp: " + xsub::testing::VobSubTimestamp(second * 1000) + ", filepos: 000000000\n";
  }
  xsub::testing::VobSubUnitToWrite large = VobSubUnit(1000, 0, 0, 4096, 4096);
  large.indices.assign(large.indices.size(), 0);
  WriteVobSub(dir_ / "large", {large}, 4096, 4096, lines);
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"convert", "large.idx", "-o", "track"},
        std::vector<std::string>{"info", "large.idx"}}) {
    const Outcome run = Run(command);
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_NE((run.out + run.err)
                  .find("large.sub: byte 0, 00:34:09.000: the pictures so far hold 34376515584 "
                        "pixels, more than the 34359738368 a track may"),
              std::string::npos)
        << command[0] << ": " << run.out << run.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "track"));
}

// A hostile index may hold millions of one fault: info and convert --keep-going list the first
// hundred of a kind and say how many more there are, in one line.
TEST_F(DiscCommands, ListsTheFirstHundredProblemsOfAKindAndCountsTheRest) {
  std::string lines;
  for (int line = 0; line < 250; ++line) lines += "timestamp: soon, filepos: 000000000\n";
  WriteVobSub(dir_ / "many", {VobSubUnit(1000, 0, 0, 16, 16)}, 720, 576, lines);
  const std::string kind = "the timestamp is not hh:mm:ss:mmm";
  const std::string more = "many.idx: and 150 more problems like \"" + kind + "\", not listed";
  const Outcome info = Run({"info", "many.idx"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(CountOf(info.out, ": " + kind + "\n"), 100u) << info.out;
  EXPECT_EQ(CountOf(info.out, "  " + more + "\n"), 1u) << info.out;
  EXPECT_EQ(info.err,
            "xsub: many.idx: 250 problems found, the first 100 of each kind listed above\n");
  const Outcome json = Run({"info", "many.idx", "--json"});
  EXPECT_NE(json.out.find("\"problemsNotListed\": 150\n"), std::string::npos) << json.out;

  const Outcome convert = Run({"convert", "many.idx", "-o", "track", "--keep-going"});
  EXPECT_EQ(convert.status, 1);
  EXPECT_EQ(CountOf(convert.err, ": " + kind + "\n"), 100u) << convert.err;
  EXPECT_EQ(CountOf(convert.err, more + "\n"), 1u) << convert.err;
  EXPECT_NE(convert.out.find(", 250 problems\n"), std::string::npos) << convert.out;
}

TEST_F(DiscCommands, EndsUnitsOfTheLargestStopDateAtTheNextWithOneNote) {
  std::vector<xsub::testing::VobSubUnitToWrite> units = {VobSubUnit(1000, 100, 400, 40, 10),
                                                         VobSubUnit(3000, 100, 400, 40, 10),
                                                         VobSubUnit(20000, 100, 400, 40, 10)};
  for (auto& unit : units) unit.stopDate = 0xFFFF;
  WriteVobSub(dir_ / "unended", units, 720, 576);
  const Outcome run = Run({"convert", "unended.idx", "-o", "track"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CountOf(run.err, "largest date"), 1u) << run.err;
  const std::string manifest = test::ReadText(dir_ / "track/track.json");
  for (const char* times :
       {"\"startMs\": 1000, \"endMs\": 3000", "\"startMs\": 3000, \"endMs\": 13000",
        "\"startMs\": 20000, \"endMs\": 30000"}) {
    EXPECT_NE(manifest.find(times), std::string::npos) << times << "\n" << manifest;
  }
}

TEST_F(DiscCommands, RefusesHdPicturesBehindAnSdSizeInOneLineThatSourceFrameMends) {
  std::vector<xsub::testing::VobSubUnitToWrite> units;
  for (uint32_t i = 0; i < 6; ++i) units.push_back(VobSubUnit(1000 + 2000 * i, 560, 941, 800, 70));
  WriteVobSub(dir_ / "hd", units, 720, 576);
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--keep-going"}}) {
    std::vector<std::string> arguments = {"convert", "hd.idx", "-o", "track"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(CountOf(run.err, "hd.idx: 6 of the 6 units reach outside the 720 x 576 frame"), 1u)
        << run.err;
    EXPECT_EQ(CountOf(run.err,
                      "at least 1360 x 1011: give the video's real frame with "
                      "--source-frame WxH, such as --source-frame 1920x1080"),
              1u)
        << run.err;
    EXPECT_EQ(CountOf(run.err, "reaches outside"), 0u) << run.err;
  }
  // The option rescues the stream: every picture where the disc put it, in the real frame.
  const Outcome rescued = Run({"convert", "hd.idx", "-o", "track", "--source-frame", "1920x1080"});
  ASSERT_EQ(rescued.status, 0) << rescued.err;
  EXPECT_NE(rescued.out.find("6 packets"), std::string::npos) << rescued.out;
  EXPECT_NE(rescued.out.find("1920 x 1080"), std::string::npos) << rescued.out;
  EXPECT_EQ(CountOf(test::ReadText(dir_ / "track/track.json"), "\"left\": 560, \"top\": 941"), 6u);
}

TEST_F(DiscCommands, NotesOnAVobSubPictureNameItsByteAndTime) {
  // Four inks of four colours, a half-transparent box behind three opaque ones: one more than a
  // packet holds, so each picture is reduced and noted; past the first five, the notes are
  // summed up naming the others.
  std::vector<xsub::testing::VobSubUnitToWrite> units;
  for (uint32_t i = 0; i < 7; ++i) {
    xsub::testing::VobSubUnitToWrite unit = xsub::testing::StrokeUnit(1000 + 2000 * i, 60, 30);
    unit.alpha = {8, 15, 15, 15};
    unit.colors = {0, 1, 5, 6};
    for (std::size_t y = 5; y < 25; ++y) {
      std::fill_n(unit.indices.begin() + static_cast<std::ptrdiff_t>(y * 60 + 40), 15, 3);
    }
    units.push_back(unit);
  }
  WriteVobSub(dir_ / "inks", units, 720, 576);
  const Outcome run = Run({"convert", "inks.idx", "-o", "track"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("inks.sub: byte 0, 00:00:01.000: more colours than a packet's three"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("inks.sub: byte 8192, 00:00:09.000: more colours"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("the colours of 2 more pictures are shown visibly other than they are, "
                         "as above (at byte 10240, 00:00:11.000; byte 12288, 00:00:13.000)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("event"), std::string::npos) << run.err;
}

TEST_F(DiscCommands, RefusesASubGivenWithoutItsIndex) {
  const Outcome run = Run({"convert", "film.sub", "-o", "track"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("give the .idx beside it"), std::string::npos) << run.err;
}

// Matroska, as people hold their disc subtitles: both tracks muxed by mkvmerge and extracted
// again by mkvextract, then converted and exported as BDN XML.
TEST_F(DiscCommands, ConvertsWhatMkvextractWritesAndExportsItAsBdnXml) {
  if (std::system("command -v mkvmerge >/dev/null && command -v mkvextract >/dev/null") != 0) {
    GTEST_SKIP() << "mkvtoolnix is not installed";
  }
  const std::string at = dir_.path().string();
  const std::string mux = "cd '" + at +
                          "' && mkvmerge -q -o film.mkv film.sup film.idx >mkv.log 2>&1 && "
                          "mkvextract -q film.mkv tracks 0:out.sup 1:out.idx >>mkv.log 2>&1";
  ASSERT_EQ(std::system(mux.c_str()), 0) << test::ReadText(dir_ / "mkv.log");
  const struct {
    const char* input;
    std::size_t events;
    std::vector<const char*> pieces;
  } cases[] = {
      // At 25 frames a second: 1 s is frame 25, 2 s frame 50. Each picture where the stream
      // put it: the first PGS object is 240 x 60 at 600,900, the two objects at 4 s make one
      // picture over both; the VobSub areas are 300 x 51, a line added below for the packet's
      // even height.
      {"out.sup",
       4,
       {"InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\"", "InTC=\"00:00:07:00\" OutTC=\"00:00:08:00\"",
        "Width=\"240\" Height=\"60\" X=\"600\" Y=\"900\"",
        "Width=\"320\" Height=\"920\" X=\"640\" Y=\"80\""}},
      {"out.idx",
       4,
       {"InTC=\"00:00:01:00\" OutTC=\"00:00:04:00\"", "InTC=\"00:00:05:00\" OutTC=\"00:00:07:00\"",
        "Width=\"300\" Height=\"52\" X=\"200\" Y=\"480\"",
        "Width=\"300\" Height=\"52\" X=\"220\" Y=\"480\""}},
  };
  for (const auto& c : cases) {
    const std::string track = std::string(c.input) + ".track";
    const std::string bdn = std::string(c.input) + ".bdn";
    const Outcome convert = Run({"convert", c.input, "-o", track});
    ASSERT_EQ(convert.status, 0) << c.input << ": " << convert.err;
    const Outcome exported = Run({"export", track, "-o", bdn});
    ASSERT_EQ(exported.status, 0) << c.input << ": " << exported.err;
    const std::string xml = test::ReadText(dir_ / bdn / "track.xml");
    EXPECT_EQ(CountOf(xml, "<Event "), c.events) << c.input << "\n" << xml;
    for (const char* piece : c.pieces) {
      EXPECT_NE(xml.find(piece), std::string::npos) << c.input << ": " << piece << "\n" << xml;
    }
    EXPECT_TRUE(fs::exists(dir_ / bdn / "track_0001.png")) << c.input;
  }
}

}  // namespace
}  // namespace xsub::tool
