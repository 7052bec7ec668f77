// xsub convert as a user runs it: the track directory a script or a BDN index becomes, the same
// bytes for any job count, a faulty event, the one line a bad input or command line gets, its
// progress bar, and that nothing is left half written when a run stops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/png_file.h"
#include "tool_process.h"
#include "track_commands.h"

namespace xsub::tool::track_commands {
namespace {

TEST_F(TrackCommands, ConvertsAScriptThatExportShowsAtItsPlacesAndTimes) {
  WriteText(Path("film.srt"), kTwoEvents);
  const Outcome convert = Xsub({"convert", "film.srt", "-o", "track", "--frame", "1920x1080"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(convert.err, "");
  EXPECT_EQ(convert.out.rfind("wrote track: 2 packets, ", 0), 0u) << convert.out;

  const Outcome exported = Xsub({"export", "track", "-o", "bdn", "--title", "film"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "wrote bdn: film.xml and 2 PNG images\n");
  const std::string xml = ReadText(Path("bdn/film.xml"));
  // The rate of 1080-line video, as no --fps says otherwise.
  EXPECT_NE(xml.find("<Format VideoFormat=\"1080p\" FrameRate=\"23.976\""), std::string::npos);
  EXPECT_NE(xml.find("<Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\""), std::string::npos);
  EXPECT_NE(xml.find("<Event InTC=\"00:00:03:00\" OutTC=\"00:00:04:00\""), std::string::npos);

  // Each picture is where its line is drawn: the first above the bottom margin, the second
  // below the top one, both centred; and it shows its text's colour.
  for (const auto& [file, top, yellow] :
       {std::tuple{"film_0001.png", false, false}, std::tuple{"film_0002.png", true, true}}) {
    const std::size_t at = xml.find(std::string(">") + file + "<");
    ASSERT_NE(at, std::string::npos) << file;
    const std::size_t graphic = xml.rfind("<Graphic", at);
    int width = 0, height = 0, x = 0, y = 0;
    ASSERT_EQ(
        std::sscanf(xml.c_str() + graphic, "<Graphic Width=\"%d\" Height=\"%d\" X=\"%d\" Y=\"%d\"",
                    &width, &height, &x, &y),
        4)
        << file;
    EXPECT_NEAR(x + width / 2, 960, 2) << file;
    if (top) {
      EXPECT_LT(y, 100) << file;
    } else {
      EXPECT_GT(y, 900) << file;
      EXPECT_LE(y + height, 1080) << file;
    }
    const PngImage png =
        DecodePng(ReadBytes(Path(std::string("bdn/") + file)), {.maxPixels = 1 << 24});
    EXPECT_EQ(png.width, static_cast<uint32_t>(width)) << file;
    EXPECT_EQ(png.height, static_cast<uint32_t>(height)) << file;
    bool clear = false, textColour = false;
    for (std::size_t i = 0; i < std::size_t{png.width} * png.height; ++i) {
      const Rgba pixel = png.PixelColor(i);
      clear = clear || pixel[3] == 0;
      const bool isYellow = pixel[3] == 255 && pixel[0] > 200 && pixel[1] > 200 && pixel[2] < 80;
      const bool isWhite = pixel[3] == 255 && pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
      textColour = textColour || (yellow ? isYellow : isWhite);
    }
    EXPECT_TRUE(clear) << file;
    EXPECT_TRUE(textColour) << file;
  }
}

TEST_F(TrackCommands, TakesOutputDirectoriesWrittenWithATrailingSlash) {
  WriteText(Path("film.srt"), kTwoEvents);
  const Outcome convert = Xsub({"convert", "film.srt", "-o", "track/", "--frame", "1920x1080"});
  EXPECT_EQ(convert.status, 0) << convert.err;
  EXPECT_TRUE(fs::exists(Path("track/track.json")));
  const Outcome exported = Xsub({"export", "track/", "-o", "bdn//"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(fs::exists(Path("bdn/track.xml")));
  EXPECT_EQ(dir_.NamesBesides({"film.srt", "track", "bdn"}), std::vector<std::string>());
}

TEST_F(TrackCommands, GivesBackTheBdnPicturesItReadPixelForPixel) {
  // Transparent, white, black and grey: four colours, which the reducer keeps as they are.
  const Rgba o = {0, 0, 0, 0}, w = {255, 255, 255, 255}, k = {0, 0, 0, 255},
             g = {128, 128, 128, 255};
  const std::vector<Rgba> pixels = {o, w, w, k, k, g, o, o,  //
                                    w, w, k, k, g, g, o, o,  //
                                    o, k, k, g, g, w, w, o,  //
                                    o, o, g, g, w, w, k, k};
  WritePng("a.png", 8, 4, pixels);
  WriteBdn("in.xml",
           "    <Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:12\" Forced=\"False\">\n"
           "      <Graphic Width=\"8\" Height=\"4\" X=\"100\" Y=\"900\">a.png</Graphic>\n"
           "    </Event>\n");
  const Outcome convert = Xsub({"convert", "in.xml", "-o", "track", "--fps", "50"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // The index's own rate is kept, whatever --fps says.
  EXPECT_EQ(convert.err, "xsub: note: in.xml: --fps draws scripts only; BDN XML holds pictures\n");
  const Outcome exported = Xsub({"export", "track", "-o", "bdn", "--fps", "25"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string xml = ReadText(Path("bdn/track.xml"));
  EXPECT_NE(xml.find("<Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:12\" Forced=\"False\">\n"
                     "      <Graphic Width=\"8\" Height=\"4\" X=\"100\" Y=\"900\">"
                     "track_0001.png</Graphic>"),
            std::string::npos)
      << xml;
  const PngImage png = DecodePng(ReadBytes(Path("bdn/track_0001.png")), {.maxPixels = 1 << 20});
  ASSERT_EQ(png.width * png.height, pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const Rgba pixel = png.PixelColor(i);
    if (pixels[i][3] == 0) {
      EXPECT_EQ(pixel[3], 0) << "pixel " << i;
    } else {
      EXPECT_EQ(pixel, pixels[i]) << "pixel " << i;
    }
  }
}

TEST_F(TrackCommands, WritesTheSameBytesForAnyJobCount) {
  std::string script;
  for (int event = 0; event < 24; ++event) {
    const int second = event * 2 + 1;
    char timing[64];
    std::snprintf(timing, sizeof timing, "00:00:%02d,000 --> 00:00:%02d,500", second, second + 1);
    script += std::to_string(event + 1) + "\n" + timing + "\nLine number " +
              std::to_string(event + 1) + (event % 3 == 0 ? "\n<i>in two parts</i>\n\n" : "\n\n");
  }
  WriteText(Path("many.srt"), script);
  for (const char* shared : {"", "--shared-palette"}) {
    std::vector<std::vector<std::pair<std::string, Bytes>>> runs;
    for (const char* jobs : {"1", "3", "8"}) {
      const std::string out = std::string("track") + jobs + shared;
      std::vector<std::string> arguments = {"convert", "many.srt", "-o",     out,
                                            "--frame", "1280x720", "--jobs", jobs};
      if (*shared != '\0') arguments.push_back(shared);
      const Outcome run = Xsub(arguments);
      ASSERT_EQ(run.status, 0) << run.err;
      runs.push_back(Contents(Path(out)));
    }
    ASSERT_EQ(runs[0].size(), 25u) << shared;
    EXPECT_EQ(runs[1], runs[0]) << shared;
    EXPECT_EQ(runs[2], runs[0]) << shared;
  }
}

// The palette entries 1 to 3 of each packet, as track.json lists them.
std::vector<std::string> Palettes(const std::string& manifest) {
  std::vector<std::string> palettes;
  for (std::size_t at = manifest.find("\"palette\": [\""); at != std::string::npos;
       at = manifest.find("\"palette\": [\"", at + 1)) {
    // Entry 0 is the encoder's own, the same in every packet.
    const std::size_t first = manifest.find(", ", at) + 2;
    palettes.push_back(manifest.substr(first, manifest.find(']', first) - first));
  }
  return palettes;
}

TEST_F(TrackCommands, SharesOnePaletteAcrossTheTrackOnlyWhenAsked) {
  WriteText(Path("film.srt"), kTwoEvents);
  ASSERT_EQ(Xsub({"convert", "film.srt", "-o", "own", "--frame", "1920x1080"}).status, 0);
  ASSERT_EQ(
      Xsub({"convert", "film.srt", "-o", "shared", "--frame", "1920x1080", "--shared-palette"})
          .status,
      0);
  const std::vector<std::string> own = Palettes(ReadText(Path("own/track.json")));
  const std::vector<std::string> shared = Palettes(ReadText(Path("shared/track.json")));
  ASSERT_EQ(own.size(), 2u);
  ASSERT_EQ(shared.size(), 2u);
  // White text and yellow text want other colours each; one palette has to serve both.
  EXPECT_NE(own[0], own[1]);
  EXPECT_EQ(shared[0], shared[1]);
}

struct EventFault {
  const char* name;
  const char* file;
  std::string text;
  const char* line;  // the one line on stderr
  // With --keep-going: an event whose time cannot be shown is left out, one with a tag libass
  // does not know is drawn without it.
  std::size_t packetsKept;
};

const char kAssHead[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// Each script has a good event besides the faulty one, which --keep-going keeps.
const EventFault kEventFaults[] = {
    {"an end before its start", "end.srt",
     "1\n00:00:01,000 --> 00:00:02,000\nGood\n\n2\n00:00:05,000 --> 00:00:04,000\nBad\n",
     "xsub: end.srt:6: event 2: the end comes before the start\n", 1},
    {"100 hours", "hours.srt",
     "1\n00:00:01,000 --> 00:00:02,000\nGood\n\n2\n99:59:59,000 --> 100:00:00,000\nLate\n",
     "xsub: hours.srt:6: event 2: a time of 100 hours or more; packets hold times up to "
     "99:59:59.999\n",
     1},
    {"an ASS end before its start", "end.ass",
     std::string(kAssHead) + "Dialogue: 0,0:00:05.00,0:00:04.00,Default,,0,0,0,,Bad\n" +
         "Dialogue: 0,0:00:06.00,0:00:07.00,Default,,0,0,0,,Good\n",
     "xsub: end.ass:8: event 1: the end comes before the start\n", 1},
    {"an override tag libass does not know", "foo.ass",
     std::string(kAssHead) + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Good\n" +
         "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\i1\\foo}Bad\n",
     // The tag's byte in the file, as a script read as UTF-8 has it.
     "xsub: foo.ass:9: event 2, byte 260: unknown override tag \\foo\n", 2},
    {"an override tag that only starts like a known one", "blah.ssa",
     "[Script Info]\nScriptType: v4.00\n\n[Events]\n"
     "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
     "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\blah1}Bad, really\n"
     "Dialogue: Marked=0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\b1}Good\n",
     "xsub: blah.ssa:6: event 1, byte 181: unknown override tag \\blah1\n", 2},
    // The byte counts the byte-order mark, which the text read leaves out; a script read as
    // Latin-1 is no longer the file's bytes, so its line alone names the event.
    {"an unknown tag after a byte-order mark", "bom.ass",
     "\xEF\xBB\xBF" + std::string(kAssHead) +
         "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Good\n" +
         "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\i1\\foo}Bad\n",
     "xsub: bom.ass:9: event 2, byte 263: unknown override tag \\foo\n", 2},
    {"an unknown tag in a script not UTF-8", "latin.ass",
     std::string(kAssHead) + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Caf\xe9\n" +
         "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\i1\\foo}Bad\n",
     "xsub: latin.ass:9: event 2: unknown override tag \\foo\n", 2},
    // Read as Latin-1, which the run that is refused does not note: it says why in one line.
    {"an end before its start in a script not UTF-8", "latin.srt",
     "1\n00:00:01,000 --> 00:00:02,000\nCaf\xe9\n\n2\n00:00:05,000 --> 00:00:04,000\nBad\n",
     "xsub: latin.srt:6: event 2: the end comes before the start\n", 1},
};

TEST_F(TrackCommands, StopsAtAFaultyEventAndWritesNothing) {
  for (const EventFault& fault : kEventFaults) {
    WriteText(Path(fault.file), fault.text);
    const Outcome run = Xsub({"convert", fault.file, "-o", "track", "--frame", "1920x1080"});
    EXPECT_EQ(run.status, 1) << fault.name;
    EXPECT_EQ(run.err, fault.line) << fault.name;
    EXPECT_EQ(run.out, "") << fault.name;
    EXPECT_FALSE(fs::exists(Path("track"))) << fault.name;
    EXPECT_EQ(dir_.NamesBesides({fault.file}), std::vector<std::string>()) << fault.name;
    fs::remove(Path(fault.file));
  }
}

TEST_F(TrackCommands, LeavesOutAFaultyEventWithKeepGoing) {
  for (const EventFault& fault : kEventFaults) {
    WriteText(Path(fault.file), fault.text);
    const Outcome run =
        Xsub({"convert", fault.file, "-o", "track", "--frame", "1920x1080", "--keep-going"});
    EXPECT_EQ(run.status, 1) << fault.name;
    EXPECT_EQ(WithoutNotes(run.err), fault.line) << fault.name;
    EXPECT_NE(run.out.find("wrote track: " + std::to_string(fault.packetsKept) + " packets, "),
              std::string::npos)
        << fault.name << ": " << run.out;
    EXPECT_NE(run.out.find(", 1 problem\n"), std::string::npos) << fault.name;
    EXPECT_EQ(CountOf(ReadText(Path("track/track.json")), "\"file\""), fault.packetsKept)
        << fault.name;
    fs::remove_all(Path("track"));
    fs::remove(Path(fault.file));
  }
}

TEST_F(TrackCommands, NotesStyleOptionsThatAnAssScriptDoesNotUse) {
  WriteText(Path("styled.ass"),
            std::string(kAssHead) + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,A\n");
  const Outcome run = Xsub({"convert", "styled.ass", "-o", "track", "--frame", "1920x1080",
                            "--font-size", "30", "--bold"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("xsub: note: styled.ass: --font-size styles SubRip text only; the "
                         "script's own styles are used\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("xsub: note: styled.ass: --bold styles SubRip text only;"),
            std::string::npos);
  EXPECT_EQ(WithoutNotes(run.err), "");
}

TEST_F(TrackCommands, TellsOfAPictureWhoseTopFieldWouldNotFit) {
  // Three colours in turn, no two neighbours alike: every pixel is a run of its own, far more
  // than 65535 bytes for the top field of 600 x 600 pixels.
  const Rgba colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  std::vector<Rgba> noise;
  for (uint32_t y = 0; y < 600; ++y) {
    for (uint32_t x = 0; x < 600; ++x) noise.push_back(colours[(x + y) % 3]);
  }
  WritePng("noise.png", 600, 600, noise);
  WritePng("small.png", 2, 2, std::vector<Rgba>(4, colours[0]));
  WriteBdn("in.xml",
           "    <Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\" Forced=\"False\">\n"
           "      <Graphic Width=\"600\" Height=\"600\" X=\"0\" Y=\"0\">noise.png</Graphic>\n"
           "    </Event>\n"
           "    <Event InTC=\"00:00:03:00\" OutTC=\"00:00:04:00\" Forced=\"False\">\n"
           "      <Graphic Width=\"2\" Height=\"2\" X=\"0\" Y=\"0\">small.png</Graphic>\n"
           "    </Event>\n");
  const Outcome stopped = Xsub({"convert", "in.xml", "-o", "track"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err.rfind("xsub: in.xml:9: event 1: cannot encode the picture", 0), 0u)
      << stopped.err;
  EXPECT_EQ(CountOf(stopped.err, "\n"), 1u) << stopped.err;
  EXPECT_FALSE(fs::exists(Path("track")));

  const Outcome kept = Xsub({"convert", "in.xml", "-o", "track", "--keep-going"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, stopped.err);
  EXPECT_EQ(CountOf(ReadText(Path("track/track.json")), "\"file\""), 1u);
}

struct BadInput {
  const char* name;
  const char* file;
  std::optional<std::string> content;  // none: there is no such file
  const char* line;                    // the one line on stderr
};

TEST_F(TrackCommands, RefusesMalformedInputInOneLineAndWritesNothing) {
  const BadInput cases[] = {
      {"a bad timecode", "time.srt", "1\n00:00:01,000 --> 00:00:0x,000\nA\n",
       "xsub: time.srt:2: event 1: expected a timing line \"00:00:01,000 --> 00:00:02,000\", "
       "found \"00:00:01,000 --> 00:00:0x,000\"\n"},
      {"a truncated SubRip file", "cut.srt", "1\n00:00:01,000 --> 00:00:0",
       "xsub: cut.srt:2: event 1: expected a timing line \"00:00:01,000 --> 00:00:02,000\", "
       "found \"00:00:01,000 --> 00:00:0\"\n"},
      {"a 0-byte SubRip file", "empty.srt", "", "xsub: empty.srt: the file is empty\n"},
      {"a 0-byte ASS file", "empty.ass", "", "xsub: empty.ass: the file is empty\n"},
      {"a 0-byte BDN XML", "empty.xml", "", "xsub: empty.xml: the file is empty\n"},
      {"an XML that is not BDN", "page.xml", "<html><body/></html>\n",
       "xsub: page.xml:1: not a BDN XML index: the root element is <html>, not <BDN>\n"},
      {"a truncated XML", "cut.xml",
       "<?xml version=\"1.0\"?>\n<BDN Version=\"0.93\">\n  <Description>\n",
       "xsub: cut.xml:3: not well-formed XML: Start-end tags mismatch\n"},
      {"a BDN event whose PNG is missing", "lost.xml",
       "<?xml version=\"1.0\"?>\n<BDN Version=\"0.93\"><Description><Format VideoFormat=\"1080p\" "
       "FrameRate=\"25\" DropFrame=\"False\"/></Description><Events>\n"
       "<Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\" Forced=\"False\">"
       "<Graphic Width=\"2\" Height=\"2\" X=\"0\" Y=\"0\">gone.png</Graphic></Event>\n"
       "</Events></BDN>\n",
       "xsub: lost.xml:3: event 1: cannot open gone.png: No such file or directory\n"},
      {"a BDN event whose PNG is no PNG", "gif.xml",
       "<?xml version=\"1.0\"?>\n<BDN Version=\"0.93\"><Description><Format VideoFormat=\"1080p\" "
       "FrameRate=\"25\" DropFrame=\"False\"/></Description><Events>\n"
       "<Event InTC=\"00:00:01:00\" OutTC=\"00:00:02:00\" Forced=\"False\">\n"
       "<Graphic Width=\"2\" Height=\"2\" X=\"0\" Y=\"0\">gif.png</Graphic></Event>\n"
       "</Events></BDN>\n",
       "xsub: gif.xml:4: event 1: gif.png: not a PNG image\n"},
      {"a bad BDN timecode", "time.xml",
       "<?xml version=\"1.0\"?>\n<BDN Version=\"0.93\"><Description><Format VideoFormat=\"1080p\" "
       "FrameRate=\"25\" DropFrame=\"False\"/></Description><Events>\n"
       "<Event InTC=\"00:00:01:xx\" OutTC=\"00:00:02:00\" Forced=\"False\">"
       "<Graphic Width=\"2\" Height=\"2\" X=\"0\" Y=\"0\">gif.png</Graphic></Event>\n"
       "</Events></BDN>\n",
       "xsub: time.xml:3: event 1: InTC \"00:00:01:xx\" is not a timecode HH:MM:SS:FF at 25 frames "
       "a "
       "second\n"},
      {"a bad ASS timecode", "time.ass",
       std::string(kAssHead) + "Dialogue: 0,0:00:0x.00,0:00:02.00,Default,,0,0,0,,A\n",
       "xsub: time.ass:8: event 1: Start \"0:00:0x.00\" is not a time H:MM:SS.CC\n"},
      {"a truncated ASS file", "cut.ass", std::string(kAssHead) + "Dialogue: 0,0:00:01.00,0:0",
       "xsub: cut.ass:8: event 1: the Dialogue line holds 3 of the 10 fields its Format names\n"},
      {"an ASS script without events", "none.ass", std::string(kAssHead),
       "xsub: none.ass: the script holds no events\n"},
      {"a missing SubRip file", "gone.srt", std::nullopt,
       "xsub: gone.srt: cannot open: No such file or directory\n"},
      {"a missing ASS file", "gone.ass", std::nullopt,
       "xsub: gone.ass: cannot open: No such file or directory\n"},
      {"a missing BDN XML", "gone.xml", std::nullopt,
       "xsub: gone.xml: cannot open: No such file or directory\n"},
      {"a kind of file it does not read", "film.txt", "1\n00:00:01,000 --> 00:00:02,000\nA\n",
       "xsub: film.txt: not a kind of track this reads: expected a SubRip script (.srt), an ASS "
       "script (.ass), an SSA script (.ssa), a BDN XML index (.xml), a PGS stream (.sup) or a "
       "VobSub index (.idx)\n"},
  };
  // What the BDN cases name as their picture: a GIF's signature, not a PNG.
  WriteText(Path("gif.png"), "GIF89a");
  for (const BadInput& c : cases) {
    if (c.content) WriteText(Path(c.file), *c.content);
    test::ExpectRefusedInOneLine(Xsub({"convert", c.file, "-o", "track", "--frame", "1920x1080"}),
                                 c.line, dir_, {c.file, "gif.png"}, c.name);
    fs::remove(Path(c.file));
  }
}

// The size cap refuses a file one byte over it before a byte is parsed: the file is sparse, so
// the test costs no disk.
TEST_F(TrackCommands, RefusesAScriptOrIndexOneByteOverTheCapInOneLine) {
  for (const char* file : {"big.srt", "big.ass", "big.ssa", "big.xml"}) {
    WriteText(Path(file), "");
    fs::resize_file(Path(file), (uint64_t{64} << 20) + 1);
    test::ExpectRefusedInOneLine(Xsub({"convert", file, "-o", "track", "--frame", "1920x1080"}),
                                 std::string("xsub: ") + file +
                                     ": holds more than 67108864 bytes, more than a file of "
                                     "its kind may\n",
                                 dir_, {file}, file);
    fs::remove(Path(file));
  }
}

// Within the cap, bytes of every value, none of them a script or an index, reach the parser,
// which refuses them in one line naming the file; before it stands at most the note that says
// how the bytes were read, which explains the text the refusal quotes.
TEST_F(TrackCommands, RefusesGarbageWithinTheCapInOneLine) {
  Bytes garbage(16u << 10);
  uint32_t seed = 2463534242u;
  for (uint8_t& byte : garbage) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  for (const char* file : {"garbage.srt", "garbage.ass", "garbage.ssa", "garbage.xml"}) {
    WriteBytes(Path(file), garbage);
    const Outcome run = Xsub({"convert", file, "-o", "track", "--frame", "1920x1080"});
    const std::string note = std::string("xsub: note: ") + file + ": not UTF-8; read as Latin-1\n";
    const std::string refusal = run.err.starts_with(note) ? run.err.substr(note.size()) : run.err;
    test::ExpectRefusedInOneLine({run.status, run.out, refusal}, std::string("xsub: ") + file + ":",
                                 dir_, {file}, file);
    EXPECT_EQ(refusal.find("holds more than"), std::string::npos) << refusal;
    fs::remove(Path(file));
  }
}

TEST_F(TrackCommands, RefusesWrongCommandLines) {
  WriteText(Path("film.srt"), kTwoEvents);
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* start;  // of the one line on stderr
  } cases[] = {
      {{"convert", "film.srt", "-o", "t"}, 2, "xsub: missing --frame WxH"},
      {{"convert", "film.srt", "--frame", "1920x1080"}, 2, "xsub: missing -o DIR"},
      {{"convert", "-o", "t", "--frame", "1920x1080"}, 2, "xsub: missing the input"},
      {{"convert", "film.srt", "-o", "t", "--frame", "1920x1080", "--jobs", "0"},
       2,
       "xsub: --jobs '0': expected a whole number from 1 to 256"},
      {{"convert", "film.srt", "-o", "t", "--frame", "1920x1080", "--jobs", "2.5"},
       2,
       "xsub: --jobs '2.5': expected a whole number from 1 to 256"},
      {{"convert", "film.srt", "-o", "t", "--frame", "1920x1080", "--text-color", "FFF"},
       2,
       "xsub: --text-color 'FFF': expected a colour RRGGBB"},
      {{"convert", "film.srt", "-o", "t", "--frame", "1920x1080", "--font-size", "big"},
       2,
       "xsub: --font-size 'big': expected a number from 1 to 1000"},
      {{"export", "-o", "bdn"}, 2, "xsub: missing the input track directory"},
      {{"export", "nowhere", "-o", "bdn"}, 1, "xsub: nowhere: not a directory"},
  };
  for (const auto& c : cases) {
    test::ExpectRefusedInOneLine(Xsub(c.arguments), c.start, dir_, {"film.srt"}, c.arguments[1],
                                 c.status);
  }
}

TEST_F(TrackCommands, DrawsNoProgressBarWhenStderrIsNoTerminal) {
  WriteText(Path("film.srt"), kTwoEvents);
  const Outcome run = Xsub({"convert", "film.srt", "-o", "track", "--frame", "1920x1080"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const Outcome exported = Xsub({"export", "track", "-o", "bdn"});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.err, "");
}

// Starts the tool in dir, with no standard streams, and returns its process id.
pid_t StartTool(const fs::path& dir, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), XSUB_TOOL_PATH);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int none = open("/dev/null", O_RDWR);
    if (none < 0 || dup2(none, 0) < 0 || dup2(none, 1) < 0 || dup2(none, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(125);
    }
    execv(argv[0], argv.data());
    _exit(126);
  }
  return child;
}

TEST_F(TrackCommands, LeavesNoHalfWrittenDirectoryWhenASignalEndsIt) {
  std::string script;
  for (int event = 0; event < 400; ++event) {
    const int ms = event * 3000 + 1000;
    char timing[80];
    std::snprintf(timing, sizeof timing, "0%d:%02d:%02d,000 --> 0%d:%02d:%02d,000", ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, (ms + 2000) / 3600000, (ms + 2000) / 60000 % 60,
                  (ms + 2000) / 1000 % 60);
    script += std::to_string(event + 1) + "\n" + timing + "\nA line of dialogue\n\n";
  }
  WriteText(Path("many.srt"), script);
  const Outcome convert =
      Xsub({"convert", "many.srt", "-o", "track", "--frame", "1920x1080", "--jobs", "4"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // Another run's staging directory for the same output, which this one must leave alone.
  const std::string other = ".bdn.partial-" + std::to_string(getpid()) + "-0123456789abcdef";
  fs::create_directory(Path(other));
  // Every signal that ends a process and can be caught.
  for (const int signal :
       {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGPIPE}) {
    const pid_t child = StartTool(dir_.path(), {"export", "track", "-o", "bdn"});
    ASSERT_GT(child, 0);
    // Ended while its PNGs are being written, once the directory they go to is there.
    bool seen = false;
    for (int wait = 0; wait < 20000 && !seen; ++wait) {
      for (const std::string& name : dir_.NamesBesides({})) {
        seen = seen || name.rfind(".bdn.partial-" + std::to_string(child) + "-", 0) == 0;
      }
      if (!seen) usleep(500);
    }
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(seen) << signal;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
    EXPECT_EQ(dir_.NamesBesides({"many.srt", "track", other}), std::vector<std::string>())
        << signal;
    fs::remove_all(Path("bdn"));
  }
}

TEST_F(TrackCommands, ConvertsAndEndsWithEndingSignalsIgnored) {
  // Under nohup SIGHUP is ignored, and a caller may ignore every signal that would end it: the
  // watcher of unfinished output then waits for another signal, or for none, and the tool
  // still ends when its work does.
  WriteText(Path("one.srt"), "1\n00:00:01,000 --> 00:00:02,000\nOne line\n");
  const std::vector<int> every = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGPIPE, SIGXFSZ, SIGVTALRM, SIGPROF, SIGXCPU};
  const struct {
    const char* name;
    std::vector<int> ignored;
  } cases[] = {{"as nohup", {SIGHUP}}, {"every ending signal", every}};
  for (const auto& c : cases) {
    const std::string out = std::string("track-") + std::to_string(c.ignored.size());
    std::vector<std::string> arguments = {XSUB_TOOL_PATH, "convert", "one.srt", "-o", out,
                                          "--frame",      "640x360", "--quiet"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      for (const int signal : c.ignored) std::signal(signal, SIG_IGN);
      if (chdir(dir_.path().c_str()) != 0) _exit(125);
      execv(argv[0], argv.data());
      _exit(126);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": " << status;
    EXPECT_TRUE(fs::is_regular_file(Path(out) / "track.json")) << c.name;
  }
}

// Runs the tool in dir with stderr on a terminal of its own, and returns what it drew there.
std::string StandardErrorOnATerminal(const fs::path& dir, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), XSUB_TOOL_PATH);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return "no terminal";
  const std::string terminalName = ptsname(terminal);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(terminalName.c_str(), O_WRONLY | O_NOCTTY);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(125);
    }
    close(terminal);
    execv(argv[0], argv.data());
    _exit(126);
  }
  // Read until the last writer is gone (EIO), so a full terminal buffer cannot stall the tool.
  std::string drawn;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      drawn.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  return drawn;
}

TEST_F(TrackCommands, DrawsAProgressBarOnATerminalUnlessQuiet) {
  if (!test::PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminal on this machine";
  WriteText(Path("film.srt"), kTwoEvents);
  ASSERT_EQ(Xsub({"convert", "film.srt", "-o", "made", "--frame", "1920x1080"}).status, 0);
  const struct {
    std::vector<std::string> arguments;
    const char* bar;  // the bar when done, or nothing with --quiet
    const char* written;
  } cases[] = {
      {{"convert", "film.srt", "-o", "track", "--frame", "1920x1080"},
       "]  2/2 intervals",
       "track/track.json"},
      {{"convert", "film.srt", "-o", "quiet", "--frame", "1920x1080", "--quiet"},
       nullptr,
       "quiet/track.json"},
      {{"export", "made", "-o", "bdn"}, "]  2/2 packets", "bdn/track.xml"},
      {{"export", "made", "-o", "bdnquiet", "--quiet"}, nullptr, "bdnquiet/track.xml"},
  };
  for (const auto& c : cases) {
    const std::string drawn = StandardErrorOnATerminal(dir_.path(), c.arguments);
    if (c.bar == nullptr) {
      EXPECT_EQ(drawn, "") << c.written;
    } else {
      EXPECT_NE(drawn.find("\r["), std::string::npos) << drawn;
      EXPECT_NE(drawn.find(c.bar), std::string::npos) << drawn;
      // Wiped at the end, so that the next line starts clean.
      ASSERT_GE(drawn.size(), 4u) << c.written;
      EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K") << drawn;
    }
    EXPECT_TRUE(fs::exists(Path(c.written))) << c.written;
  }
}

}  // namespace
}  // namespace xsub::tool::track_commands
