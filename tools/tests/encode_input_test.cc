// xsub encode as a user runs it on PNG files of its own making and of others: what it says on
// stderr, and the packet it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/png_file.h"
#include "png/png_fixture.h"
#include "tool_process.h"

namespace xsub::tool {
namespace {

using png::test::PngFixture;
using png::test::WritePng;
using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

// The header of a 4 x 2 packet at 10,20 shown 1:02:03.004 to 1:02:05.500, up to its palette.
const Bytes kHeader = {'[',  '0',  '1',  ':',  '0',  '2',  ':',  '0',  '3',  '.',  '0',
                       '0',  '4',  '-',  '0',  '1',  ':',  '0',  '2',  ':',  '0',  '5',
                       '.',  '5',  '0',  '0',  ']',  0x04, 0x00, 0x02, 0x00, 0x0A, 0x00,
                       0x14, 0x00, 0x0D, 0x00, 0x15, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF};
// Seven two-byte fields follow the 27 characters of the time stamp, so the palette begins at byte
// 41. Its four entries of three bytes end at 41 + 12 = 53, where the coded lines begin.
constexpr std::size_t kPaletteEnd = 53;

// gtest builds a new fixture object for each test, so every test has a dir_ of its own. The cases
// within one test share it and overwrite each other's files.
class EncodeInput : public ::testing::Test {
 protected:
  test::Outcome Xsub(std::vector<std::string> args) {
    return test::RunTool(XSUB_TOOL_PATH, dir_.path(), args);
  }
  // The times, place and output are fixed here so that packets from different inputs differ only
  // in what the image decides. Further options go at the end of the command line.
  test::Outcome Encode(const std::string& input, const std::string& output,
                       std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"encode",      input,   "-o",        output, "--start",
                                     "1:02:03.004", "--end", "1:02:05.5", "--at", "10,20"};
    args.insert(args.end(), more.begin(), more.end());
    return Xsub(args);
  }
  test::ScratchDirectory dir_;
};

// Samples run line by line, with as many for a pixel as the colour type has channels: 8 in all for
// grey or palette images, 24 for RGB.
PngFixture FourByTwo(int colorType, int bitDepth, std::vector<uint16_t> samples) {
  PngFixture fixture;
  fixture.width = 4;
  fixture.height = 2;
  fixture.colorType = colorType;
  fixture.bitDepth = bitDepth;
  fixture.samples = std::move(samples);
  return fixture;
}

// decode writes entry 0 transparent and entries 1 to 3 opaque, even when two are equal or one
// is unused: encoding that back must not renumber or merge them.
TEST_F(EncodeInput, GivesBackThePacketItsDecodedImageCameFrom) {
  const struct {
    const char* name;
    std::vector<png_color> palette;
    std::vector<uint16_t> indices;
    Bytes paletteAndFields;  // from byte 41 on, as worked out by hand
  } cases[] = {
      {"entries 1 and 2 equal",
       {{0, 0, 0xFF}, {0x11, 0x22, 0x33}, {0x11, 0x22, 0x33}, {0x77, 0x88, 0x99}},
       {1, 1, 2, 3, 0, 0, 0, 0},
       {0x00, 0x00, 0xFF, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x77, 0x88, 0x99, 0x96, 0x70, 0x10}},
      // Two of index 3 (B), then a pixel of 2 (6) and of 1 (5); below, four of 0.
      {"entry 1 unused",
       {{0, 0, 0xFF}, {0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}},
       {3, 3, 2, 1, 0, 0, 0, 0},
       {0x00, 0x00, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xB6, 0x50, 0x10}},
  };
  for (const auto& c : cases) {
    PngFixture fixture = FourByTwo(PNG_COLOR_TYPE_PALETTE, 8, c.indices);
    fixture.palette = c.palette;
    // Gives an alpha to entry 0 alone; in a PNG, palette entries without one are opaque.
    fixture.paletteAlpha = {0};
    WriteBytes(dir_ / "in.png", WritePng(fixture));
    ASSERT_EQ(Encode("in.png", "first.xsub").status, 0) << c.name;
    const Bytes first = ReadBytes(dir_ / "first.xsub");
    // In the short codes here a run is 4 times its length plus its index. The first case has two
    // of 1 (9), one of 2 (6) and one of 3 (7), then a zero nibble to fill the byte: 96 70. Below,
    // four of 0 make 10.
    EXPECT_EQ(Bytes(first.begin() + 41, first.end()), c.paletteAndFields) << c.name;
    ASSERT_EQ(Xsub({"decode", "first.xsub", "-o", "decoded.png"}).status, 0) << c.name;
    const test::Outcome again = Encode("decoded.png", "second.xsub");
    ASSERT_EQ(again.status, 0) << c.name;
    // An empty stderr shows that the decoded image needed no reduction and has an alpha channel,
    // since either lack would bring a note.
    EXPECT_EQ(again.err, "") << c.name;
    // The full circle has to be exact to the byte, header and palette included, not merely alike
    // to look at.
    EXPECT_EQ(ReadBytes(dir_ / "second.xsub"), first) << c.name;
  }
}

// The sample values go into the palette without colour management: a 16-bit 8000 becomes 80, and a
// gAMA chunk leaves 80 40 20 alone. A decoder that applied the gamma would change the second case.
TEST_F(EncodeInput, PutsTheStoredSamplesInThePalette) {
  const struct {
    const char* name;
    PngFixture fixture;
    Bytes entry1;
  } cases[] = {
      {"16-bit grey 0x8000",
       FourByTwo(PNG_COLOR_TYPE_GRAY, 16, std::vector<uint16_t>(8, 0x8000)),
       {0x80, 0x80, 0x80}},
      {"RGB with gAMA 1.0",
       [] {
         PngFixture fixture = FourByTwo(PNG_COLOR_TYPE_RGB, 8, {});
         for (int pixel = 0; pixel < 8; ++pixel)
           fixture.samples.insert(fixture.samples.end(), {0x80, 0x40, 0x20});
         fixture.gamma = 1.0;
         return fixture;
       }(),
       {0x80, 0x40, 0x20}},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_ / "in.png", WritePng(c.fixture));
    ASSERT_EQ(Encode("in.png", "out.xsub").status, 0) << c.name;
    const Bytes packet = ReadBytes(dir_ / "out.xsub");
    // Must stop the test here, because the range below would otherwise run past the end of a short
    // packet.
    ASSERT_GE(packet.size(), kPaletteEnd) << c.name;
    // Entry 0 fills bytes 41 to 43, so entry 1 is bytes 44 to 46.
    EXPECT_EQ(Bytes(packet.begin() + 44, packet.begin() + 47), c.entry1) << c.name;
  }
}

TEST_F(EncodeInput, NotesAnOpaqueBackgroundAndTakesTheCornersColourAsTransparent) {
  // Black corners and background, a white stroke in the middle of the top line.
  PngFixture fixture = FourByTwo(PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0, 0, 0, 0, 0});
  WriteBytes(dir_ / "in.png", WritePng(fixture));
  const test::Outcome opaque = Encode("in.png", "out.xsub");
  ASSERT_EQ(opaque.status, 0) << opaque.err;
  EXPECT_EQ(opaque.err.rfind("xsub: note: in.png has no alpha channel, so the packet shows its "
                             "background as an opaque box; --transparent COLOR",
                             0),
            0u)
      << opaque.err;
  // Black is index 1 and white 2: 1 (5), 2 2 (A), 1 (5); below, four of 1 (11).
  const Bytes boxed = ReadBytes(dir_ / "out.xsub");
  // The top line has three codes of one nibble each, so a zero nibble fills its second byte before
  // the line below starts on a new one.
  EXPECT_EQ(Bytes(boxed.begin() + kPaletteEnd, boxed.end()), (Bytes{0x5A, 0x50, 0x11}));

  // Encodes the same file again over the first packet, so the differences below come from the
  // option alone.
  const test::Outcome keyed = Encode("in.png", "out.xsub", {"--transparent", "auto"});
  ASSERT_EQ(keyed.status, 0) << keyed.err;
  EXPECT_EQ(keyed.err,
            "xsub: note: in.png: --transparent auto: the corners' colour 000000 is "
            "transparent\n");
  const Bytes packet = ReadBytes(dir_ / "out.xsub");
  // 53 bytes up to the end of the palette and three of coded lines. The check comes first so that
  // the comparison below has the bytes it reads.
  ASSERT_EQ(packet.size(), 56u);
  // White is index 1: 0 (4), 1 1 (9), 0 (4); below, four of 0 (10).
  EXPECT_EQ(Bytes(packet.begin() + 41, packet.end()),
            (Bytes{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49,
                   0x40, 0x10}));
}

// The note on the opaque background belongs to a packet written; a failure is one line only.
TEST_F(EncodeInput, SaysNoMoreThanTheFailureOfAnImageWithANote) {
  // 4000 x 80 RGB, red and blue in turn: a top field of 40 lines of 2000 bytes.
  PngFixture fixture;
  fixture.colorType = PNG_COLOR_TYPE_RGB;
  fixture.width = 4000;
  fixture.height = 80;
  // Colours that change at every pixel leave no run longer than one, so each pixel costs a nibble:
  // 4000 of them make 2000 bytes a line, and 40 lines make the 80000 in the message.
  for (int pixel = 0; pixel < 4000 * 80; ++pixel) {
    fixture.samples.insert(fixture.samples.end(), {uint16_t(pixel % 2 == 0 ? 0xFF : 0), 0,
                                                   uint16_t(pixel % 2 == 0 ? 0 : 0xFF)});
  }
  WriteBytes(dir_ / "in.png", WritePng(fixture));
  const test::Outcome run = Encode("in.png", "out.xsub");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("xsub: cannot encode in.png: the top field codes to 80000 bytes", 0), 0u)
      << run.err;
  // An RGB image has no alpha channel and would earn the note about an opaque box. A single line
  // break shows that the note is held back when no packet results.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST_F(EncodeInput, RefusesAnUnreadableTransparentColourInOneLine) {
  // A plain black image that encodes without trouble, so the failure can come only from the
  // option's value.
  WriteBytes(dir_ / "in.png",
             WritePng(FourByTwo(PNG_COLOR_TYPE_GRAY, 1, std::vector<uint16_t>(8, 0))));
  const test::Outcome run = Encode("in.png", "out.xsub", {"--transparent", "green"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "xsub: --transparent 'green': expected a colour RRGGBB, e.g. 00FF00, or auto for the "
            "corners' colour\n");
}

TEST_F(EncodeInput, RefusesAPaletteIndexPastThePaletteInOneLine) {
  // The palette below has two entries, so 0 and 1 are valid while 200 and 255 are not. The message
  // names the first bad pixel in reading order, the third of the top line, counted from zero as
  // 2,0.
  PngFixture fixture = FourByTwo(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 200, 255, 0, 1, 200, 255});
  fixture.palette = {{0, 0, 0}, {0xFF, 0xFF, 0xFF}};
  WriteBytes(dir_ / "in.png", WritePng(fixture));
  const test::Outcome run = Encode("in.png", "out.xsub");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "xsub: in.png: the pixel at 2,0 has palette index 200, but the palette has 2 entries\n");
  // The bad index must be found before an output file is left behind.
  EXPECT_FALSE(test::fs::exists(dir_ / "out.xsub"));
}

// The height is odd, but the line that would even it out makes 65536, more than the 65534 a packet
// holds. The user is therefore told to crop, and the size named is that of the file, not of the
// padded image.
TEST_F(EncodeInput, RefusesAnImageOf65535LinesInOneLineNamingItsSize) {
  PngFixture fixture;
  fixture.width = 2;
  fixture.height = 65535;
  fixture.bitDepth = 1;
  fixture.palette = {{0, 0, 0}};
  fixture.paletteAlpha = {0};
  fixture.samples.assign(2 * 65535, 0);
  WriteBytes(dir_ / "in.png", WritePng(fixture));
  const test::Outcome run = Encode("in.png", "out.xsub");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "xsub: in.png: 2 x 65535 pixels, but a packet codes lines in pairs and holds at most "
            "65534 of them; crop the image by a line\n");
}

}  // namespace
}  // namespace xsub::tool
