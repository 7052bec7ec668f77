// The command line as people use it: help and manual, times from subtitle files, placement in a
// frame, several inputs, names printed safely, and a clean stream when the output is stdout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/png_file.h"
#include "cli/usage.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "tool_process.h"
#include "xsub.hpp"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Arguments = std::vector<std::string>;
using ToolRun = test::Outcome;
using test::ReadBytes;
using test::WriteBytes;
using ::xsub::test::FromHex;
using ::xsub::test::worked::kPacketHex;
// The worked packet's left, top, right and bottom: 16 bits each from here.
constexpr std::size_t kLeftOffset = 31;

// The geometry tests compare against this text literally, so they depend on its form: upper-case
// byte pairs split by single spaces, as in "08 00 0B 00".
std::string Hex(const Bytes& bytes) { return ::xsub::test::ToHex(bytes); }

// Entry 0 is fully transparent and the other three are opaque. The test pictures are written as
// rows of indices into this table, so a 0 in them is a pixel that --crop may cut away and a
// backdrop may show through. The opaque colours all differ, so a mix-up of two entries changes a
// tested pixel.
const std::vector<Rgba> kPalette = {
    {0, 0, 0, 0}, {0x11, 0x22, 0x33, 0xFF}, {0x44, 0x55, 0x66, 0xFF}, {0x77, 0x88, 0x99, 0xFF}};

class XsubCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so this has to be a writable array and not a pointer
    // to a literal.
    char name[] = "/tmp/xsub-cli-test-XXXXXX";
    // If this fails, SetUp returns with dir_ still empty and GoogleTest skips the test body, so no
    // test goes on to write files relative to an empty path.
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    WriteBytes(Path("packet.xsub"), FromHex(kPacketHex));
    // The packet's picture, and the same with a transparent border of 1 left, 1 above, 2 right
    // and 3 below.
    WriteBytes(Path("picture.png"),
               EncodePalettedPng(4, 2, Bytes{1, 1, 2, 3, 0, 0, 0, 0}, kPalette));
    // 7 x 6 is the 4 x 2 picture plus 1 + 2 columns and 1 + 3 rows. It starts as all index 0, the
    // transparent entry.
    Bytes bordered(7 * 6, 0);
    // Row 1, column 1 of a 7-wide picture is element 7 + 1 = 8, so the drawn pixels fill elements
    // 8 to 11. The picture's second row is all index 0 and needs no writing, which also makes it
    // indistinguishable from the border below it.
    for (std::size_t x = 0; x < 4; ++x) bordered[7 + 1 + x] = Bytes{1, 1, 2, 3}[x];
    WriteBytes(Path("bordered.png"), EncodePalettedPng(7, 6, bordered, kPalette));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }
  ToolRun Xsub(const Arguments& arguments) {
    return test::RunTool(XSUB_TOOL_PATH, dir_, arguments);
  }

  // Encodes picture.png with the times of the worked packet and more arguments, and returns the
  // packet's left, top, right and bottom as hex.
  std::string PlacedGeometry(const std::string& image, const Arguments& more) {
    // Neither --at nor --frame is given here, so the caller's extra arguments alone decide the
    // place. Only the geometry is returned, which keeps the times out of the comparison.
    Arguments arguments = {"encode",  image,         "-o",    "out.xsub",
                           "--start", "1:02:03.004", "--end", "1:02:05.500"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const ToolRun run = Xsub(arguments);
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
    // cannot be used in a function that returns a string.
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes packet = ReadBytes(Path("out.xsub"));
    // The four fields end at byte 31 + 8 = 39. A shorter packet yields a text that matches no
    // expected geometry, so the caller's comparison fails instead of reading past the end.
    if (packet.size() < kLeftOffset + 8) return "no packet";
    return Hex(Bytes(packet.begin() + kLeftOffset, packet.begin() + kLeftOffset + 8));
  }

  PngImage ReadPng(const std::string& name) {
    return DecodePng(ReadBytes(Path(name)), {.maxPixels = 1 << 26});
  }

  // Names are relative to the test directory and include subdirectories and what is in them. Being
  // a set, two results compare equal whatever order the directory is walked in. It shows files
  // that appear or vanish, not a change to the contents of one that was there before.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      names.insert(fs::relative(entry.path(), dir_).string());
    }
    return names;
  }

  fs::path dir_;
};

TEST_F(XsubCommandLine, PrintsHelpForTheToolAndEachCommand) {
  const struct {
    Arguments arguments;
    const char* starts;
    const char* mentions;
  } cases[] = {
      {{"--help"}, "usage: xsub encode IMAGE.png", "xsub COMMAND --help"},
      {{"-h"}, "usage: xsub encode IMAGE.png", "Exit status: 0"},
      {{"encode", "--help"}, "usage: xsub encode IMAGE.png", "--duration TIME"},
      {{"encode", "in.png", "-h"}, "usage: xsub encode IMAGE.png", "--transparent COLOR|auto"},
      {{"help", "encode"}, "usage: xsub encode IMAGE.png", "--align WHERE"},
      {{"decode", "-h"}, "usage: xsub decode IN.xsub...", "--backdrop checker|grey|RRGGBB"},
      {{"info", "--help"}, "usage: xsub info IN.xsub...", "--json"},
      // Not 25 whatever the frame: NTSC's 480 lines are 29.97.
      {{"export", "--help"}, "usage: xsub export TRACKDIR", "(default: the usual one"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Xsub(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments[0];
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(c.mentions), std::string::npos) << c.mentions << " in\n" << run.out;
    for (std::size_t begin = 0; begin < run.out.size();) {
      const std::size_t end = run.out.find('\n', begin);
      EXPECT_LE(end - begin, 80u) << run.out.substr(begin, end - begin);
      begin = end + 1;
    }
  }
}

TEST_F(XsubCommandLine, PrintsTheVersionsOfTheToolAndItsLibraries) {
  const ToolRun run = Xsub({"--version"});
  EXPECT_EQ(run.status, 0);
  // The tool and its library must report the same version, on the first two lines and in this
  // order. The expected number comes from the build.
  EXPECT_EQ(
      run.out.rfind(
          std::string("xsub ") + XSUB_EXPECTED_VERSION + "\nlibxsub " + XSUB_EXPECTED_VERSION, 0),
      0u)
      << run.out;
  // Only the major version is fixed, so a newer libpng 1.x on the system does not break the test.
  EXPECT_NE(run.out.find("\nlibpng 1."), std::string::npos) << run.out;
}

TEST_F(XsubCommandLine, TheManualPageHasEveryOptionTheHelpLists) {
  const std::string page = test::ReadText(XSUB_MAN_PAGE_PATH);
  ASSERT_EQ(page.rfind(".TH XSUB 1", 0), 0u);
  std::size_t options = 0;
  // Takes the help text as the source and looks up its options in the page, so an option added to
  // the help without a manual entry fails here. An option found only in the manual does not.
  for (const CommandInfo& info : Commands()) {
    const char* const command = info.name;
    const std::string help = Xsub({command, "--help"}).out;
    // An option's line: "  -o, --output FILE|DIR/   the packet..." or "  --transparent COLOR|auto".
    for (std::size_t at = help.find("\n  -"); at != std::string::npos;
         at = help.find("\n  -", at + 1)) {
      // The match starts at the newline, so 3 more skips it and the two spaces and lands on the
      // option's first dash.
      const std::size_t begin = at + 3;
      // The option's text ends at the double space before its description, or at the line's end if
      // the description is on the next line. A search that finds nothing gives npos, the largest
      // value, so min picks the other one.
      const std::size_t end = std::min(help.find("  ", begin), help.find('\n', begin));
      // A dash is written "\-" in the page's source, so "-o, --output FILE|DIR/" has to be there
      // as ".B \-o, \-\-output FILE|DIR/". The newline added in the search makes the whole line
      // count: a change to an option's argument in the help needs the same change in the page.
      std::string roff = ".B ";
      for (const char c : help.substr(begin, end - begin))
        roff += c == '-' ? "\\-" : std::string(1, c);
      EXPECT_NE(page.find(roff + "\n"), std::string::npos) << command << ": " << roff;
      ++options;
    }
  }
  // Without this the test would pass emptily if the help's layout changed and no line began with
  // two spaces and a dash any more.
  EXPECT_GT(options, 0u);
}

TEST_F(XsubCommandLine, BashCompletesCommandsOptionsAndPlaces) {
  const struct {
    const char* words;
    const char* offers;
  } cases[] = {
      {"xsub e", "encode\nexport\n"},
      {"xsub ''", "encode\ndecode\ninfo\nconvert\nexport\nhelp\n--help\n--version\n"},
      {"xsub convert film.srt --sh", "--shadow\n--shadow-color\n--shared-palette\n--shift\n"},
      {"xsub convert film.sup --fps-", "--fps-from\n--fps-to\n"},
      {"xsub decode --b", "--backdrop\n"},
      {"xsub encode in.png --du", "--duration\n"},
      {"xsub info --", "--help\n--json\n"},
      {"xsub encode in.png --align top-", "top-left\ntop-centre\ntop-right\n"},
  };
  for (const auto& c : cases) {
    // The first word is the tool's path, as the completion asks the tool for its options.
    const std::string script = std::string("source '") + XSUB_COMPLETION_PATH + "'; COMP_WORDS=(" +
                               c.words +
                               "); COMP_WORDS[0]='" XSUB_TOOL_PATH
                               "'; COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _xsub; "
                               "printf '%s\\n' \"${COMPREPLY[@]}\"";
    const ToolRun run = test::RunTool("/bin/bash", dir_, {"-c", script});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.offers) << c.words;
  }
}

TEST_F(XsubCommandLine, TakesTimesAsSubtitleFilesWriteThem) {
  const Bytes expected = FromHex(kPacketHex);
  // These are all the same moment and length: 1:02:03.004 is 3600 + 120 + 3.004 = 3723.004
  // seconds, and 3725.5 - 3723.004 = 2.496. The digits after the point are a decimal fraction, so
  // .50 is 500 milliseconds and not 50.
  const Arguments forms[] = {
      {"--start", "01:02:03,004", "--end", "01:02:05,500"},  // SubRip
      {"--start", "1:02:03.004", "--end", "1:02:05.50"},     // ASS writes centiseconds
      {"--start", "3723.004", "--end", "3725.5"},            // seconds
      {"--start", "3723.004", "--duration", "2.496"},
      {"--start", "1:02:03.004", "--duration", "0:00:02,496"},
  };
  for (const Arguments& times : forms) {
    // The worked packet's picture sits at 10,20, so this place is needed for the bytes to match.
    Arguments arguments = {"encode", "picture.png", "-o", "out.xsub", "--at", "10,20"};
    arguments.insert(arguments.end(), times.begin(), times.end());
    const ToolRun run = Xsub(arguments);
    // Stops at the first failure, since out.xsub is shared by the forms and a later comparison
    // could otherwise read the packet of an earlier one.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(Path("out.xsub")), expected) << times[1] << " " << times[3];
  }
}

TEST_F(XsubCommandLine, PlacesThePictureInAFrame) {
  // 4 x 2 in 20 x 10; the geometry is left, top, right, bottom, each 16 bits little-endian.
  const struct {
    const char* name;
    Arguments arguments;
    // Right and bottom are the last column and row covered, not one past them. By default left is
    // (20 - 4) / 2 = 8 and top 10 - 2 = 8, so right is 8 + 3 = 11 (0B) and bottom 9. Top-right
    // with margin 2 gives left 20 - 4 - 2 = 14 (0E) and top 2. Keypad 1 is bottom-left: margins
    // 3,1 give left 3 and top 10 - 2 - 1 = 7.
    const char* geometry;
  } cases[] = {
      {"bottom-centre by default", {"--frame", "20x10"}, "08 00 08 00 0B 00 09 00"},
      {"top-right with a margin",
       {"--frame", "20x10", "--align", "top-right", "--margin", "2"},
       "0E 00 02 00 11 00 03 00"},
      {"keypad 1 with margins of each axis",
       {"--frame", "20x10", "--align", "1", "--margin", "3,1"},
       "03 00 07 00 06 00 08 00"},
      {"centre", {"--frame", "20x10", "--align", "centre"}, "08 00 04 00 0B 00 05 00"},
      {"a frame narrower than the picture",
       {"--frame", "1x2", "--align", "top"},
       "FE FF 00 00 01 00 01 00"},
  };
  for (const auto& c : cases) {
    // In the frame that is too narrow, (1 - 4) / 2 is -1.5 and must round down to -2, stored as FE
    // FF. Plain integer division would round towards zero and give -1. The right edge is then -2 +
    // 3 = 1.
    EXPECT_EQ(PlacedGeometry("picture.png", c.arguments), c.geometry) << c.name;
  }
}

TEST_F(XsubCommandLine, CropsTransparentBordersAndKeepsThePicturesPlace) {
  // bordered.png holds picture.png at 1, 1: cropped at 9, 19 it is the worked packet.
  const ToolRun run = Xsub({"encode", "bordered.png", "-o", "out.xsub", "--start", "1:02:03.004",
                            "--end", "1:02:05.500", "--at", "9,19", "--crop"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Only one row of bordered.png has drawn pixels, so the cut leaves 4 x 1, and the transparent
  // line added for odd heights makes it 4 x 2 again. The match with the worked packet depends on
  // both steps.
  EXPECT_EQ(ReadBytes(Path("out.xsub")), FromHex(kPacketHex));
  // The place moves by what was cut from the left and top, 9 + 1 and 19 + 1, so the drawn pixels
  // stay where they were on the screen.
  EXPECT_NE(run.out.find("4 x 2 at 10,20"), std::string::npos) << run.out;
  // Uncropped it keeps its borders; cropped in a frame, the cut picture is what is aligned.
  EXPECT_EQ(PlacedGeometry("bordered.png", {"--at", "9,19"}), "09 00 13 00 0F 00 18 00");
  // The same geometry as picture.png gets in this frame by default: the cut comes first, and the
  // line that is added back counts in the height that is aligned.
  EXPECT_EQ(PlacedGeometry("bordered.png", {"--crop", "--frame", "20x10"}),
            "08 00 08 00 0B 00 09 00");
  // Cut to an odd height, it gets its transparent line back, with a note.
  WriteBytes(Path("three.png"), EncodePalettedPng(2, 4, Bytes{0, 0, 1, 0, 0, 2, 3, 0}, kPalette));
  // Only the top row of the 2 x 4 picture is clear and both columns are drawn, so the cut leaves 2
  // x 3 and moves the place from 5,5 to 5,6. The added line goes below, which is why the report
  // says 2 x 4 at 5,6.
  const ToolRun odd = Xsub({"encode", "three.png", "-o", "out.xsub", "--start", "1", "--end", "2",
                            "--crop", "--at", "5,5"});
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_EQ(odd.err,
            "xsub: note: three.png, cropped, is 3 lines high; added a transparent line, since a "
            "packet drops the last line of an odd height\n");
  EXPECT_NE(odd.out.find("2 x 4 at 5,6"), std::string::npos) << odd.out;
  // A picture with nothing drawn is kept whole, with a note.
  WriteBytes(Path("clear.png"), EncodePalettedPng(2, 2, Bytes(4, 0), kPalette));
  const ToolRun clear =
      Xsub({"encode", "clear.png", "-o", "out.xsub", "--start", "1", "--end", "2", "--crop"});
  EXPECT_EQ(clear.status, 0);
  EXPECT_EQ(clear.err, "xsub: note: clear.png: every pixel is transparent; nothing to crop\n");
}

TEST_F(XsubCommandLine, DecodeDrawsThePacketAtItsPlaceInAFrame) {
  const ToolRun run = Xsub({"decode", "packet.xsub", "-o", "frame.png", "--frame", "16x24"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote frame.png: 16 x 24\n");
  const PngImage frame = ReadPng("frame.png");
  ASSERT_EQ(frame.width, 16u);
  ASSERT_EQ(frame.height, 24u);
  Bytes expected(16 * 24, 0);
  // The packet is at 10,20 and the frame is 16 wide, so its first pixel is element 20 * 16 + 10 =
  // 330. The second line is index 0, the same as the empty frame.
  for (std::size_t x = 0; x < 4; ++x) expected[20 * 16 + 10 + x] = Bytes{1, 1, 2, 3}[x];
  EXPECT_EQ(frame.pixels, expected);

  // Placed 2 left of the screen, the first two columns fall outside; a packet holds -2 as 65534.
  ASSERT_EQ(Xsub({"encode", "picture.png", "-o", "left.xsub", "--start", "1", "--end", "2", "--at",
                  "-2,0"})
                .status,
            0);
  ASSERT_EQ(Xsub({"decode", "left.xsub", "-o", "left.png", "--frame", "4x2"}).status, 0);
  // Columns 0 and 1 of the picture land at -2 and -1 and are lost. Columns 2 and 3, with indices 2
  // and 3, land at 0 and 1.
  EXPECT_EQ(ReadPng("left.png").pixels, (Bytes{2, 3, 0, 0, 0, 0, 0, 0}));
}

TEST_F(XsubCommandLine, DecodePaintsIndexZeroOnABackdrop) {
  // In a 16 x 24 frame: (10, 20) is index 1; (0, 0) a light square, (8, 0) a dark one.
  const auto pixelAt = [](const PngImage& image, uint32_t x, uint32_t y) {
    // PixelColor takes the pixel's number counted row by row. Widening y first does the
    // multiplication in size_t.
    return image.PixelColor(std::size_t{y} * image.width + x);
  };
  ASSERT_EQ(Xsub({"decode", "packet.xsub", "-o", "checker.png", "--frame", "16x24", "--backdrop",
                  "checker"})
                .status,
            0);
  const PngImage checker = ReadPng("checker.png");
  EXPECT_EQ(pixelAt(checker, 10, 20), (Rgba{0x11, 0x22, 0x33, 0xFF}));
  EXPECT_EQ(pixelAt(checker, 0, 0), (Rgba{0x99, 0x99, 0x99, 0xFF}));
  EXPECT_EQ(pixelAt(checker, 8, 0), (Rgba{0x66, 0x66, 0x66, 0xFF}));
  EXPECT_EQ(pixelAt(checker, 8, 8), (Rgba{0x99, 0x99, 0x99, 0xFF}));
  // The squares are 8 pixels wide and high. This pixel is in square column 1 and row 2, an odd
  // sum, so it is dark. It also lies on the packet's second line, whose index 0 must let the
  // backdrop through inside the bitmap as well as around it.
  EXPECT_EQ(pixelAt(checker, 10, 21), (Rgba{0x66, 0x66, 0x66, 0xFF}));

  // Index 2 hidden and 0 shown: the box of the packet's bitmap takes entry 2's colour, and the
  // hidden pixel shows the backdrop.
  ASSERT_EQ(
      Xsub({"decode", "packet.xsub", "-o", "box.png", "--show", "013", "--backdrop", "#102030"})
          .status,
      0);
  const PngImage box = ReadPng("box.png");
  const Rgba entry2 = {0x44, 0x55, 0x66, 0xFF};
  const Rgba backdrop = {0x10, 0x20, 0x30, 0xFF};
  // Without --frame the image is just the 4 x 2 bitmap. Pixel 2 is the only one with index 2, now
  // hidden, and the second row is index 0, now shown in entry 2's colour.
  const std::vector<Rgba> expected = {kPalette[1], kPalette[1], backdrop, kPalette[3],
                                      entry2,      entry2,      entry2,   entry2};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(box.PixelColor(i), expected[i]) << i;
  }

  // Hiding an index without naming a backdrop previews on the checkerboard, so that the box is
  // not taken for part of the picture; none keeps the paletted indices.
  ASSERT_EQ(Xsub({"decode", "packet.xsub", "-o", "preview.png", "--show", "013"}).status, 0);
  const PngImage preview = ReadPng("preview.png");
  EXPECT_FALSE(preview.paletted);
  EXPECT_EQ(preview.PixelColor(2), (Rgba{0x99, 0x99, 0x99, 0xFF}));
  EXPECT_EQ(preview.PixelColor(4), entry2);
  ASSERT_EQ(Xsub({"decode", "packet.xsub", "-o", "raw.png", "--show", "013", "--backdrop", "none"})
                .status,
            0);
  const PngImage raw = ReadPng("raw.png");
  EXPECT_TRUE(raw.paletted);
  // In the paletted output 0 stays the transparent index, so hiding 2 and showing 0 swaps them:
  // the row 1,1,2,3 becomes 1,1,0,3, and the zeros of the second row become 2.
  EXPECT_EQ(raw.pixels, (Bytes{1, 1, 0, 3, 2, 2, 2, 2}));
}

TEST_F(XsubCommandLine, DecodesSeveralPacketsIntoADirectoryAndGoesOnPastABadOne) {
  // The directory must exist beforehand: decode refuses an output directory that is not there.
  fs::create_directory(Path("out"));
  // An output file is named after its input, so the second packet needs a name of its own.
  fs::copy_file(Path("packet.xsub"), Path("second.xsub"));
  WriteBytes(Path("bad.xsub"), Bytes{'n', 'o'});
  // The bad file stands between two good ones, so the second picture shows that the run went on
  // after the failure. The status is still 1.
  const ToolRun run = Xsub({"decode", "packet.xsub", "bad.xsub", "second.xsub", "-o", "out/"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "wrote out/packet.png: 4 x 2\nwrote out/second.png: 4 x 2\n");
  EXPECT_EQ(run.err,
            "xsub: bad.xsub: not an XSUB packet (it does not begin with a timestamp such as "
            "[00:01:02.003-00:01:05.500])\n");
  EXPECT_EQ(ReadPng("out/packet.png").pixels, (Bytes{1, 1, 2, 3, 0, 0, 0, 0}));
  EXPECT_EQ(ReadPng("out/second.png").pixels, (Bytes{1, 1, 2, 3, 0, 0, 0, 0}));
}

TEST_F(XsubCommandLine, InfoReportsOnSeveralPackets) {
  fs::copy_file(Path("packet.xsub"), Path("second.xsub"));
  const ToolRun text = Xsub({"info", "packet.xsub", "second.xsub"});
  EXPECT_EQ(text.status, 0) << text.err;
  // One search across the end of the first report and the start of the second, so it also fixes
  // the single blank line between them.
  EXPECT_NE(text.out.find("problems           none\n\nfile               second.xsub, 56 bytes\n"),
            std::string::npos)
      << text.out;
  // A file that is not a packet prints nothing on stdout, nor a blank line before the next.
  const ToolRun mixed =
      Xsub({"info", "missing.xsub", "packet.xsub", "missing.xsub", "second.xsub"});
  EXPECT_EQ(mixed.status, 1);
  // The missing files stand before and between the packets, the two places where a stray separator
  // would show. Each gets a line on stderr instead.
  EXPECT_EQ(mixed.out, text.out);
  EXPECT_EQ(std::count(mixed.err.begin(), mixed.err.end(), '\n'), 2) << mixed.err;
  const ToolRun json = Xsub({"info", "--json", "packet.xsub", "second.xsub"});
  EXPECT_EQ(json.status, 0) << json.err;
  // Several inputs give an array, with its objects indented by two more spaces. A single input
  // gives a bare object.
  EXPECT_EQ(json.out.rfind("[\n  {\n    \"file\": \"packet.xsub\",\n", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"problems\": []\n  },\n  {\n    \"file\": \"second.xsub\",\n"),
            std::string::npos)
      << json.out;
  // The last nine characters: the end of an empty problem list, then the object and the array
  // closed, with no comma left behind.
  EXPECT_EQ(json.out.substr(json.out.size() - 9), "[]\n  }\n]\n");
}

TEST_F(XsubCommandLine, InfoJsonCarriesTheLineCountsOfTheText) {
  const ToolRun run = Xsub({"info", "--json", "packet.xsub"});
  EXPECT_EQ(run.status, 0);
  // The picture has two lines, so each field holds one. The drawn line takes 2 bytes and the blank
  // one 1. The search also fixes the order of the keys.
  EXPECT_NE(run.out.find("\"topFieldSize\": 2,\n  \"topFieldLines\": 1,\n  \"bottomFieldSize\": "
                         "1,\n  \"bottomFieldLines\": 1,\n"),
            std::string::npos)
      << run.out;
}

TEST_F(XsubCommandLine, InfoSaysAFileIsNotAPacketAndStillWritesJson) {
  WriteBytes(Path("picture-copy.png"), ReadBytes(Path("picture.png")));
  WriteBytes(Path("empty.xsub"), {});
  const struct {
    const char* file;
    const char* why;
  } cases[] = {
      {"picture-copy.png",
       "not an XSUB packet (it does not begin with a timestamp such as "
       "[00:01:02.003-00:01:05.500])"},
      {"empty.xsub", "not an XSUB packet (an empty file)"},
  };
  for (const auto& c : cases) {
    // One message serves three places: stderr with "xsub: " in front, in both modes, and the
    // "error" value in the JSON.
    const std::string message = std::string(c.file) + ": " + c.why;
    const ToolRun text = Xsub({"info", c.file});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "xsub: " + message + "\n");
    const ToolRun json = Xsub({"info", c.file, "--json"});
    EXPECT_EQ(json.status, 1);
    // The failure is also written as an object on stdout, so a program reading it gets valid JSON
    // even when the status is 1. Plain text mode leaves stdout empty.
    EXPECT_EQ(json.out, std::string("{\n  \"file\": \"") + c.file + "\",\n  \"error\": \"" +
                            message + "\"\n}\n");
    EXPECT_EQ(json.err, "xsub: " + message + "\n");
  }
  // Beside a packet, in an array.
  const ToolRun both = Xsub({"info", "--json", "packet.xsub", "missing.xsub"});
  EXPECT_EQ(both.status, 1);
  // Starts at the packet's closing brace and runs to the end of the array, so the failed input has
  // to keep its place in the order given.
  EXPECT_NE(both.out.find("  },\n  {\n    \"file\": \"missing.xsub\",\n    \"error\": \"cannot "
                          "read missing.xsub: No such file or directory\"\n  }\n]\n"),
            std::string::npos)
      << both.out;
}

TEST_F(XsubCommandLine, PrintsNamesAsUtf8AndTheirControlCharactersEscaped) {
  // A \x escape in C++ takes in as many hex digits as follow, so the character after each one in
  // these names must not be a hex digit. Here it is a dot.
  const std::string cafe = "caf\xC3\xA9.xsub";
  // ESC ] 0 ; up to BEL is the sequence that sets a terminal's title. Printed raw, such a file
  // name would act on the terminal.
  const std::string retitle = "a\x1B]0;owned\x07.xsub";
  fs::copy_file(Path("packet.xsub"), Path(cafe));
  fs::copy_file(Path("packet.xsub"), Path(retitle));
  EXPECT_NE(Xsub({"info", "--json", cafe}).out.find("\"file\": \"caf\xC3\xA9.xsub\",\n"),
            std::string::npos);
  EXPECT_NE(
      Xsub({"info", "--json", retitle}).out.find("\"file\": \"a\\u001B]0;owned\\u0007.xsub\""),
      std::string::npos);
  EXPECT_NE(Xsub({"info", retitle}).out.find("file               a\\x1B]0;owned\\x07.xsub, 56"),
            std::string::npos);
  const ToolRun decoded = Xsub({"decode", retitle, "-o", "b\x1B[2J.png"});
  EXPECT_EQ(decoded.out, "wrote b\\x1B[2J.png: 4 x 2\n");
  const ToolRun missing = Xsub({"info", "\x1B[31mred\xFF.xsub"});
  // A lone FF byte is not valid UTF-8, so it is escaped like a control character, while the
  // two-byte letter above is printed as it stands.
  EXPECT_EQ(missing.err, "xsub: cannot read \\x1B[31mred\\xFF.xsub: No such file or directory\n");
  const ToolRun usage = Xsub({"info", "--\x1B[2J"});
  EXPECT_EQ(usage.err, "xsub: unknown option --\\x1B[2J (xsub info --help shows the usage)\n");
}

TEST_F(XsubCommandLine, ReportsOnStderrWhenTheOutputIsStdout) {
  const ToolRun encoded =
      Xsub({"encode", "picture.png", "-o", "-", "--start", "1", "--end", "2", "--at", "10,20"});
  EXPECT_EQ(encoded.status, 0) << encoded.err;
  // Stdout carries the packet itself, so a report mixed into it would spoil the data for the next
  // program in a pipe.
  EXPECT_EQ(encoded.out.find("wrote"), std::string::npos);
  EXPECT_EQ(encoded.err,
            "wrote -: 56 bytes, 4 x 2 at 10,20, shown 0:00:01.000 to "
            "0:00:02.000\n");
  const ToolRun decoded = Xsub({"decode", "packet.xsub", "-o", "-"});
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.out.find("wrote"), std::string::npos);
  EXPECT_EQ(decoded.err, "wrote -: 4 x 2\n");
}

// A wrong command line or a bad value: one line on stderr, the status, and no file written.
TEST_F(XsubCommandLine, RefusesWhatItCannotDoWithOneLine) {
  fs::create_directory(Path("a"));
  fs::create_directory(Path("b"));
  fs::copy_file(Path("packet.xsub"), Path("a/x.xsub"));
  fs::copy_file(Path("packet.xsub"), Path("b/x.xsub"));
  WriteBytes(Path("clear.png"), EncodePalettedPng(2, 2, Bytes(4, 0), kPalette));
  const Arguments encode = {"encode", "picture.png", "-o", "out.xsub", "--start", "0:00:01"};
  const auto Encode = [&](const Arguments& more) {
    Arguments arguments = encode;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  };
  const struct {
    const char* name;
    Arguments arguments;
    int status;
    const char* says;
  } cases[] = {
      {"start equal to end", Encode({"--end", "1"}), 1,
       "the subtitle would show for no time: it ends when it starts, at 0:00:01.000"},
      {"a duration of nothing", Encode({"--duration", "0"}), 1, "it ends when it starts"},
      {"a duration past 99 hours", Encode({"--duration", "99:59:59.000"}), 2,
       "ends at 100:00:00.000, past 99:59:59.999"},
      {"end and duration", Encode({"--end", "2", "--duration", "1"}), 2,
       "--end and --duration both say when it goes; give one"},
      {"neither end nor duration", Encode({}), 2, "missing --end or --duration"},
      {"at and frame", Encode({"--end", "2", "--at", "1,1", "--frame", "20x10"}), 2,
       "--at and --frame both place the picture; give one of them"},
      {"align without a frame", Encode({"--end", "2", "--align", "top"}), 2,
       "--align places in a --frame WxH"},
      {"margin without a frame", Encode({"--end", "2", "--margin", "4"}), 2,
       "--margin places in a --frame WxH"},
      {"a frame size without a height", Encode({"--end", "2", "--frame", "1920"}), 2,
       "--frame '1920': expected WIDTHxHEIGHT"},
      {"an alignment nobody says", Encode({"--end", "2", "--frame", "20x10", "--align", "up"}), 2,
       "--align 'up': expected one of bottom-centre"},
      {"a margin that puts the picture outside what a packet holds",
       Encode({"--end", "2", "--frame", "20x10", "--margin", "40000"}), 1,
       "a 4 x 2 picture in a 20 x 10 frame goes to 8,-39992, outside the -32768 to 65535"},
      {"a decode frame size of 0",
       {"decode", "packet.xsub", "-o", "out.png", "--frame", "0x10"},
       2,
       "--frame '0x10': expected WIDTHxHEIGHT"},
      {"a decode frame too large to draw",
       {"decode", "packet.xsub", "-o", "out.png", "--frame", "65535x65535"},
       1,
       "--frame is 65535 x 65535, more than this tool draws"},
      {"a backdrop that is not one",
       {"decode", "packet.xsub", "-o", "out.png", "--backdrop", "red"},
       2,
       "--backdrop 'red': expected checker, grey, none or a colour RRGGBB"},
      {"several packets into one file",
       {"decode", "packet.xsub", "a/x.xsub", "-o", "out.png"},
       2,
       "2 inputs need -o DIR/"},
      {"two packets of one name",
       {"decode", "a/x.xsub", "b/x.xsub", "-o", "./"},
       2,
       "'a/x.xsub' and 'b/x.xsub' would both write ./x.png"},
      {"several packets into a directory that is not there",
       {"decode", "packet.xsub", "a/x.xsub", "-o", "nowhere/"},
       1,
       "-o nowhere/: there is no such directory"},
      {"a packet into a file taken for a directory",
       {"encode", "picture.png", "-o", "picture.png/", "--start", "1", "--end", "2"},
       1,
       "-o picture.png/: there is no such directory"},
      {"standard input into a directory",
       {"decode", "-", "-o", "a/"},
       2,
       "standard input has no name"},
      {"no packet to report on", {"info", "--json"}, 2, "missing the input packet"},
      {"a note, then a failure: the failure alone",
       {"encode", "clear.png", "-o", "missing/out.xsub", "--start", "1", "--end", "2", "--crop"},
       1,
       "cannot write missing/out.xsub"},
  };
  const std::set<std::string> before = Files();
  for (const auto& c : cases) {
    const ToolRun run = Xsub(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_EQ(run.err.rfind("xsub: ", 0), 0u) << c.name << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(Files(), before) << c.name;
  }
}

}  // namespace
}  // namespace xsub::tool
