// xsub convert and export on BDN XML made by an attacker: names that leave the index's folder,
// links, devices and FIFOs, graphics outside the frame, indices of countless tiny elements; and
// what export writes that convert must read back: times at 100 hours, events shorter than a
// frame, the track's language and VideoFormat.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/png_file.h"
#include "tool_process.h"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CountOf;
using test::Outcome;
using test::ReadText;

void WriteText(const fs::path& path, const std::string& text) {
  test::WriteBytes(path, Bytes(text.begin(), text.end()));
}

// An index at 1080i, 25 frames a second, in English; its events start on line 6.
std::string BdnIndex(const std::string& events, const std::string& format =
                                                    "1080i\" "
                                                    "FrameRate=\"25") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BDN Version=\"0.93\"><Description>\n"
         "<Language Code=\"eng\"/>\n<Format VideoFormat=\"" +
         format + "\" DropFrame=\"False\"/>\n</Description><Events>\n" + events +
         "</Events></BDN>\n";
}

std::string Event(const std::string& in, const std::string& out, const std::string& graphics) {
  return "<Event InTC=\"" + in + "\" OutTC=\"" + out + "\" Forced=\"False\">" + graphics +
         "</Event>\n";
}

std::string Graphic(int width, int height, int x, int y, const std::string& file) {
  return "<Graphic Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) +
         "\" X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) + "\">" + file +
         "</Graphic>";
}

class HostileBdn : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Path("in"));
    WritePng("x.png", 2, 2);  // beside the folder: never to be read
    WritePng("in/a.png", 2, 2);
  }
  Outcome Xsub(const std::vector<std::string>& arguments) {
    return test::RunTool(XSUB_TOOL_PATH, dir_.path(), arguments);
  }
  fs::path Path(const std::string& name) const { return dir_ / name; }
  void WritePng(const std::string& name, uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
    test::WriteBytes(Path(name), EncodeRgbaPng(width, height, rgba));
  }
  // The run failed with line alone on stderr and left nothing beside the inputs.
  void ExpectRefused(const Outcome& run, const std::string& line, const std::string& name) {
    test::ExpectRefusedInOneLine(run, line, dir_, {"in", "x.png", "track"}, name);
  }

  test::ScratchDirectory dir_;
};

TEST_F(HostileBdn, RefusesGraphicsThatAreNotFilesInTheFolderInOneLine) {
  const std::string outside = Path("x.png").string();
  const std::string leaves = "leaves the folder (\"..\"); it must name a file inside it\n";
  const struct {
    const char* name;
    std::string file;
    std::function<void(const fs::path&)> setUp;
    std::string line;
  } cases[] = {
      {"a parent's file", "../x.png", nullptr,
       "xsub: in/i.xml:6: event 1: <Graphic> \"../x.png\" " + leaves},
      {"dots as character references", "&#46;&#46;/x.png", nullptr,
       "xsub: in/i.xml:6: event 1: <Graphic> \"../x.png\" " + leaves},
      // The same line whether the file outside exists or not, PNG or not.
      {"a parent's missing file", "../gone.png", nullptr,
       "xsub: in/i.xml:6: event 1: <Graphic> \"../gone.png\" " + leaves},
      {"down and out again", "sub/../../x.png", nullptr,
       "xsub: in/i.xml:6: event 1: <Graphic> \"sub/../../x.png\" " + leaves},
      {"an absolute path", outside, nullptr,
       "xsub: in/i.xml:6: event 1: <Graphic> \"" + outside +
           "\" is an absolute path; it must name a file inside the folder\n"},
      {"a link to a file outside", "link.png",
       [](const fs::path& in) { fs::create_symlink("../x.png", in / "link.png"); },
       "xsub: in/i.xml:6: event 1: \"link.png\" is a symbolic link; it is not read\n"},
      {"a link to /dev/zero", "zero.png",
       [](const fs::path& in) { fs::create_symlink("/dev/zero", in / "zero.png"); },
       "xsub: in/i.xml:6: event 1: \"zero.png\" is a symbolic link; it is not read\n"},
      {"a FIFO", "fifo.png", [](const fs::path& in) { mkfifo((in / "fifo.png").c_str(), 0600); },
       "xsub: in/i.xml:6: event 1: fifo.png is not a regular file\n"},
      {"a directory", "sub", [](const fs::path& in) { fs::create_directory(in / "sub"); },
       "xsub: in/i.xml:6: event 1: sub is a directory, not a file\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(Path("in"));
    fs::create_directory(Path("in"));
    if (c.setUp) c.setUp(Path("in"));
    WriteText(Path("in/i.xml"),
              BdnIndex(Event("00:00:01:00", "00:00:02:00", Graphic(2, 2, 0, 0, c.file))));
    ExpectRefused(Xsub({"convert", "in/i.xml", "-o", "out"}), c.line, c.name);
  }
}

// The device itself in the folder, where this machine lets a test make one.
TEST_F(HostileBdn, RefusesAGraphicThatIsADeviceWithoutReadingIt) {
  if (mknod(Path("in/zero.png").c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
    GTEST_SKIP() << "no device nodes can be made here";
  }
  WriteText(Path("in/i.xml"),
            BdnIndex(Event("00:00:01:00", "00:00:02:00", Graphic(2, 2, 0, 0, "zero.png"))));
  ExpectRefused(Xsub({"convert", "in/i.xml", "-o", "out"}),
                "xsub: in/i.xml:6: event 1: zero.png is not a regular file\n", "/dev/zero");
}

TEST_F(HostileBdn, RefusesAnIndexThatIsNoRegularFileWithoutWaiting) {
  mkfifo(Path("in/fifo.xml").c_str(), 0600);
  fs::create_symlink("/dev/zero", Path("in/zero.xml"));
  for (const char* index : {"in/fifo.xml", "in/zero.xml"}) {
    ExpectRefused(Xsub({"convert", index, "-o", "out"}),
                  std::string("xsub: ") + index + ": is not a regular file\n", index);
  }
}

TEST_F(HostileBdn, RefusesGraphicsOutsideTheFrame) {
  const std::string place = "xsub: in/i.xml:6: event 1: <Graphic> of ";
  const struct {
    const char* name;
    std::string graphics;
    std::string line;
  } cases[] = {
      {"past the right edge", Graphic(2, 2, 1919, 0, "a.png"),
       place + "2 x 2 at (1919, 0) leaves the frame of 1920 x 1080\n"},
      {"far away, beside one inside",
       Graphic(2, 2, 0, 0, "a.png") + Graphic(2, 2, 20000, 20000, "a.png"),
       place + "2 x 2 at (20000, 20000) leaves the frame of 1920 x 1080\n"},
      {"left of the frame", Graphic(2, 2, -1, 0, "a.png"),
       "xsub: in/i.xml:6: event 1: <Graphic> X \"-1\": a whole number from 0 to 65535 is "
       "needed\n"},
  };
  for (const auto& c : cases) {
    WriteText(Path("in/i.xml"), BdnIndex(Event("00:00:01:00", "00:00:02:00", c.graphics)));
    ExpectRefused(Xsub({"convert", "in/i.xml", "-o", "out"}), c.line, c.name);
  }
}

// No graphic inside the frame can show more pixels than the frame has: such a PNG is refused
// from its header, before its pixels are decoded.
TEST_F(HostileBdn, RefusesAPngLargerThanTheFrameBeforeDecodingIt) {
  std::vector<uint8_t> rgba(std::size_t{2000} * 1100 * 4, 0);
  test::WriteBytes(Path("in/big.png"), EncodeRgbaPng(2000, 1100, rgba));
  WriteText(Path("in/i.xml"),
            BdnIndex(Event("00:00:01:00", "00:00:02:00", Graphic(2, 2, 0, 0, "big.png"))));
  ExpectRefused(Xsub({"convert", "in/i.xml", "-o", "out"}),
                "xsub: in/i.xml:6: event 1: big.png: 2000 x 1100 pixels is larger than a picture "
                "may be\n",
                "a PNG larger than the frame");
}

// A PNG read once for many events is checked against each <Graphic> that names it.
TEST_F(HostileBdn, RefusesAGraphicWhoseSizeIsNotThatOfItsPngWhenAnotherOneIsRight) {
  WriteText(Path("in/i.xml"),
            BdnIndex(Event("00:00:01:00", "00:00:02:00", Graphic(2, 2, 0, 0, "a.png")) +
                     Event("00:00:03:00", "00:00:04:00", Graphic(4, 2, 60, 0, "a.png"))));
  ExpectRefused(Xsub({"convert", "in/i.xml", "-o", "out"}),
                "xsub: in/i.xml:7: event 2: a.png is 2 x 2, the <Graphic> says 4 x 2\n",
                "one PNG of two sizes");
}

TEST_F(HostileBdn, RefusesMoreGraphicsAtOnceThanAnyoneReads) {
  std::string graphics;
  for (int i = 0; i < 33; ++i) graphics += Graphic(2, 2, 2 * i, 0, "a.png");
  WriteText(Path("in/i.xml"), BdnIndex(Event("00:00:01:00", "00:00:02:00", graphics)));
  ExpectRefused(Xsub({"convert", "in/i.xml", "-o", "out"}),
                "xsub: in/i.xml:6: event 1: 33 graphics are shown at once here; at most 32 are "
                "composed\n",
                "33 graphics");
}

// A million tiny elements cost the tree a hundred times their bytes: refused before it is built.
TEST_F(HostileBdn, RefusesAnIndexOfCountlessElementsBeforeReadingIt) {
  std::string many = "<BDN>";
  for (int i = 0; i < 1000000; ++i) many += "<a/>";
  WriteText(Path("in/many.xml"), many + "</BDN>");
  ExpectRefused(Xsub({"convert", "in/many.xml", "-o", "out"}),
                "xsub: in/many.xml: more than 1000000 elements and attributes, more than an "
                "index of its kind holds\n",
                "a million elements");
}

class BdnExport : public HostileBdn {
 protected:
  // Converts the SubRip text into "track".
  void ConvertSubrip(const std::string& text) {
    WriteText(Path("in/s.srt"), text);
    const Outcome run = Xsub({"convert", "in/s.srt", "-o", "track", "--frame", "320x240"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // Exports "track" at the given rate into out and converts that back into "back".
  std::string ExportAndReadBack(const std::vector<std::string>& rate) {
    std::vector<std::string> arguments = {"export", "track", "-o", "out"};
    arguments.insert(arguments.end(), rate.begin(), rate.end());
    const Outcome exported = Xsub(arguments);
    EXPECT_EQ(exported.status, 0) << exported.err;
    const Outcome back = Xsub({"convert", "out/track.xml", "-o", "back", "--frame", "320x240"});
    EXPECT_EQ(back.status, 0) << back.err;
    return exported.err;
  }
};

// At 60 frames and the drop-frame rates, 99:59:59.999 rounds to a frame at 100 hours, which no
// timecode the reader takes can name: the event ends at the last frame before.
TEST_F(BdnExport, EndsAnEventAtTheLastFrameBeforeOneHundredHours) {
  ConvertSubrip("1\n99:59:59,000 --> 99:59:59,999\nEnd\n");
  const struct {
    std::vector<std::string> rate;
    const char* lastOut;
  } cases[] = {{{"--fps", "60"}, "OutTC=\"99:59:59:59\""},
               {{"--fps", "29.97", "--drop-frame"}, "OutTC=\"99:59:59:29\""},
               {{"--fps", "59.94", "--drop-frame"}, "OutTC=\"99:59:59:59\""}};
  for (const auto& c : cases) {
    const std::string err = ExportAndReadBack(c.rate);
    EXPECT_NE(ReadText(Path("out/track.xml")).find(c.lastOut), std::string::npos) << c.rate[1];
    EXPECT_NE(err.find("made to end at it: 1\n"), std::string::npos) << err;
    fs::remove_all(Path("out"));
    fs::remove_all(Path("back"));
  }
}

// Pictures of 40 ms at 23.976 frames a second: some round to no frame at all.
TEST_F(BdnExport, GivesEveryEventAFrameAndSaysHowMany) {
  std::string subrip;
  for (int i = 0; i < 25; ++i) {
    const int start = 1000 + 40 * i, end = start + 40;
    char cue[96];
    std::snprintf(cue, sizeof cue, "%d\n00:00:%02d,%03d --> 00:00:%02d,%03d\n%c\n\n", i + 1,
                  start / 1000, start % 1000, end / 1000, end % 1000, 'A' + i);
    subrip += cue;
  }
  // 5.000 and 5.015 s both fall nearest to frame 120.
  subrip += "26\n00:00:05,000 --> 00:00:05,015\nAlone\n";
  ConvertSubrip(subrip);
  const std::string err = ExportAndReadBack({"--fps", "23.976"});
  const std::string xml = ReadText(Path("out/track.xml"));
  for (std::size_t at = xml.find("InTC=\""); at != std::string::npos;
       at = xml.find("InTC=\"", at + 1)) {
    const std::string in = xml.substr(at + 6, 11);
    const std::string out = xml.substr(xml.find("OutTC=\"", at) + 7, 11);
    EXPECT_NE(in, out) << "an event of no frame at " << in;
  }
  // 1.000 to 2.000 s holds 24 frames at 23.976: one of the 25 pictures shows on none.
  EXPECT_EQ(CountOf(xml, "<Event "), 25u);
  EXPECT_NE(err.find("packets shown for less than a frame (41.7 ms at 23.976 frames a second): "
                     "2; 1 made to last one frame, 1 left out as the next event shows their "
                     "frame\n"),
            std::string::npos)
      << err;
}

TEST_F(BdnExport, KeepsTheLanguageAndVideoFormatOfTheBdnItWasConvertedFrom) {
  // An odd height is padded to even; at the frame's bottom, with a row above, inside the frame.
  WritePng("in/b.png", 4, 3);
  WriteText(Path("in/i.xml"),
            BdnIndex(Event("00:00:01:00", "00:00:02:00", Graphic(4, 3, 10, 1077, "b.png"))));
  ASSERT_EQ(Xsub({"convert", "in/i.xml", "-o", "track"}).status, 0);
  ASSERT_EQ(Xsub({"export", "track", "-o", "out", "--fps", "25"}).status, 0);
  const std::string xml = ReadText(Path("out/track.xml"));
  EXPECT_NE(xml.find("<Language Code=\"eng\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("VideoFormat=\"1080i\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("Width=\"4\" Height=\"4\" X=\"10\" Y=\"1076\""), std::string::npos) << xml;
  // Read back, the same packet.
  ASSERT_EQ(Xsub({"convert", "out/track.xml", "-o", "back"}).status, 0);
  EXPECT_EQ(test::ReadBytes(Path("back/00001.xsub")), test::ReadBytes(Path("track/00001.xsub")));
  fs::remove_all(Path("out"));
  ASSERT_EQ(Xsub({"export", "track", "-o", "out", "--language", "fra"}).status, 0);
  EXPECT_NE(ReadText(Path("out/track.xml")).find("<Language Code=\"fra\"/>"), std::string::npos);
}

// Forced pictures are shown with subtitles off: the mark goes through the track to the export,
// and a moment that shows a forced event beside another is forced.
TEST_F(BdnExport, KeepsTheForcedMarkOfEachEvent) {
  const auto event = [](const char* in, const char* out, const char* forced, int x) {
    return std::string("<Event InTC=\"") + in + "\" OutTC=\"" + out + "\" Forced=\"" + forced +
           "\">" + Graphic(2, 2, x, 0, "a.png") + "</Event>\n";
  };
  WriteText(Path("in/i.xml"), BdnIndex(event("00:00:01:00", "00:00:02:00", "False", 0) +
                                       event("00:00:03:00", "00:00:04:00", "True", 0) +
                                       event("00:00:05:00", "00:00:07:00", "False", 0) +
                                       event("00:00:06:00", "00:00:07:00", "True", 100)));
  ASSERT_EQ(Xsub({"convert", "in/i.xml", "-o", "track"}).status, 0);
  const std::string manifest = ReadText(Path("track/track.json"));
  EXPECT_EQ(CountOf(manifest, "\"forced\": true"), 2u) << manifest;
  EXPECT_EQ(CountOf(manifest, "\"forced\": false"), 2u) << manifest;
  ASSERT_EQ(Xsub({"export", "track", "-o", "out", "--fps", "25"}).status, 0);
  const std::string xml = ReadText(Path("out/track.xml"));
  for (const auto& [in, forced] : {std::pair{"00:00:01:00", "False"},
                                   {"00:00:03:00", "True"},
                                   {"00:00:05:00", "False"},
                                   {"00:00:06:00", "True"}}) {
    EXPECT_NE(xml.find(std::string("InTC=\"") + in + "\" OutTC=\""), std::string::npos) << in;
    const std::size_t at = xml.find(std::string("InTC=\"") + in);
    EXPECT_EQ(xml.substr(xml.find("Forced=\"", at) + 8, std::string(forced).size()), forced)
        << in << "\n"
        << xml;
  }
}

// A 720 x 480 track is NTSC video, not PAL: without --fps, each frame size gets its usual rate.
// The VideoFormat names a frame that holds every picture, so that the index reads back.
TEST_F(BdnExport, TakesTheFrameRateOfTheFrameUnlessFpsNamesOne) {
  WriteText(Path("in/s.srt"), "1\n00:00:01,000 --> 00:00:02,000\nA\n");
  const struct {
    const char* frame;
    std::vector<std::string> fps;
    const char* format;
  } cases[] = {
      {"720x480", {}, "VideoFormat=\"480i\" FrameRate=\"29.97\""},
      {"720x576", {}, "VideoFormat=\"576i\" FrameRate=\"25\""},
      {"1280x720", {}, "VideoFormat=\"720p\" FrameRate=\"23.976\""},
      {"1920x1080", {}, "VideoFormat=\"1080p\" FrameRate=\"23.976\""},
      {"3840x2160", {}, "VideoFormat=\"2160p\" FrameRate=\"23.976\""},
      {"320x240", {}, "VideoFormat=\"480i\" FrameRate=\"29.97\""},
      {"1440x1080", {}, "VideoFormat=\"1080p\" FrameRate=\"23.976\""},
      {"720x480", {"--fps", "25"}, "VideoFormat=\"480i\" FrameRate=\"25\""},
      {"720x480", {"--drop-frame"}, "FrameRate=\"29.97\" DropFrame=\"True\""},
  };
  for (const auto& c : cases) {
    fs::remove_all(Path("track"));
    fs::remove_all(Path("out"));
    ASSERT_EQ(Xsub({"convert", "in/s.srt", "-o", "track", "--frame", c.frame}).status, 0);
    std::vector<std::string> arguments = {"export", "track", "-o", "out"};
    arguments.insert(arguments.end(), c.fps.begin(), c.fps.end());
    const Outcome exported = Xsub(arguments);
    ASSERT_EQ(exported.status, 0) << c.frame << ": " << exported.err;
    const std::string xml = ReadText(Path("out/track.xml"));
    EXPECT_NE(xml.find(c.format), std::string::npos) << c.frame << "\n" << xml;
    fs::remove_all(Path("back"));
    const Outcome back = Xsub({"convert", "out/track.xml", "-o", "back"});
    EXPECT_EQ(back.status, 0) << c.frame << ": " << back.err;
  }
  // Drop-frame timecodes need a rate that has them; the frame's own is named.
  fs::remove_all(Path("back"));
  fs::remove_all(Path("track"));
  fs::remove_all(Path("out"));
  ASSERT_EQ(Xsub({"convert", "in/s.srt", "-o", "track", "--frame", "1920x1080"}).status, 0);
  ExpectRefused(Xsub({"export", "track", "-o", "out", "--drop-frame"}),
                "xsub: out: frame rate 23.976 (the usual one of 1080p) with drop-frame is "
                "none of 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 (drop-frame at 29.97 and "
                "59.94 only)\n",
                "drop-frame at the usual rate of 1080 lines");
}

}  // namespace
}  // namespace xsub::tool
