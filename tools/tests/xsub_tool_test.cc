// The xsub tool as a user runs it: each test starts the program in a scratch directory and looks
// at its exit status, its stdout and stderr, and the files it wrote or left alone.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/files.h"
#include "cli/png_file.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "tool_process.h"
#include "xsub.hpp"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::Outcome;
using test::ReadBytes;
using test::ReadText;
using test::WriteBytes;
using ::xsub::test::FromHex;
using ::xsub::test::worked::kPacketHex;

// Colors() returns this value for every pixel of alpha 0, so expected pictures can be written with
// kClear whatever RGB a transparent pixel carries.
const Rgba kClear = {0, 0, 0, 0};
const Rgba kRed = {0xFF, 0, 0, 0xFF};
const Rgba kGreen = {0, 0xFF, 0, 0xFF};
const Rgba kBlue = {0, 0, 0xFF, 0xFF};
const Rgba kWhite = {0xFF, 0xFF, 0xFF, 0xFF};
const Rgba kPinkish = {0xF0, 0x10, 0x10, 0xFF};  // nearest to red

// Builds an RGBA PNG from pixels listed line by line from the top left. The caller passes width *
// height pixels; each one adds its four bytes R, G, B, A to the buffer.
Bytes RgbaPng(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels) {
  Bytes rgba;
  for (const Rgba& pixel : pixels) rgba.insert(rgba.end(), pixel.begin(), pixel.end());
  return EncodeRgbaPng(width, height, rgba);
}

// Resolves an image to one colour per pixel through PixelColor, so a paletted PNG can be compared
// with a list of RGBA pixels even when their indices differ.
std::vector<Rgba> Colors(const PngImage& image) {
  std::vector<Rgba> colors;
  // The cast makes the product a size_t, so it is not computed in the 32 bits of the image's own
  // width and height.
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    const Rgba color = image.PixelColor(i);
    colors.push_back(color[3] == 0 ? kClear : color);  // transparent is transparent, whatever RGB
  }
  return colors;
}

class XsubTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the name has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/xsub-tool-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    fs::copy_file(XSUB_SAMPLE_PATH, dir_ / "sample.png");
    // The worked example is a 4 x 2 packet of 56 bytes: a 53-byte header including the palette,
    // two bytes of top field and one byte of bottom field. Tests below cut it, patch it and
    // compare with it.
    WriteBytes(dir_ / "packet.xsub", FromHex(kPacketHex));
  }
  // Runs after a failed assertion in the test body as well, so a failing test does not leave its
  // directory behind.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Runs the tool in the scratch directory, so arguments name files there. A fileSizeLimit
  // makes every write beyond that many bytes of a file fail, as on a full disk.
  Outcome Xsub(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY) {
    return test::RunTool(XSUB_TOOL_PATH, dir_, arguments, {std::nullopt, false, fileSizeLimit});
  }

  PngImage ReadPng(const std::string& name) {
    return DecodePng(ReadBytes(Path(name)), {.maxPixels = 1 << 26});
  }

  // Files in the scratch directory other than those named: a temporary file left behind shows
  // up here.
  std::vector<std::string> Leftovers(const std::vector<std::string>& known) const {
    // The names come in the order of the directory iterator, which is unspecified, so a caller
    // that compares two non-empty lists has to sort them. A known name that is absent from the
    // directory is not reported.
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
  }

  fs::path dir_;
};

// Encodes the picture of the worked example and expects its packet byte for byte, which ties the
// timestamp, position, palette and both fields down at once.
TEST_F(XsubTool, EncodeWritesThePacketOfAPalettedImage) {
  // Palette order decides the indices: entry 1 is 112233 and so on.
  const std::vector<Rgba> palette = {
      {0, 0, 0, 0}, {0x11, 0x22, 0x33, 0xFF}, {0x44, 0x55, 0x66, 0xFF}, {0x77, 0x88, 0x99, 0xFF}};
  // The first line, 1 1 2 3, becomes the top field 96 70: two pixels of index 1 are the nibble 9,
  // one of index 2 is 6, one of index 3 is 7, and a zero nibble fills the byte. The second line,
  // four of index 0, becomes the single byte 10.
  WriteBytes(Path("in.png"), EncodePalettedPng(4, 2, Bytes{1, 1, 2, 3, 0, 0, 0, 0}, palette));
  // The end time is written with one fraction digit: .5 means 500 ms, and the packet holds it as
  // 01:02:05.500.
  const Outcome run = Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "1:02:03.004", "--end",
                            "1:02:05.5", "--at", "10,20"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("wrote out.xsub: 56 bytes"), std::string::npos) << run.out;
  // The image's entry 0 is 000000 with alpha 0, but the packet holds 0000FF there, so the RGB of a
  // transparent entry is not carried over.
  EXPECT_EQ(ReadBytes(Path("out.xsub")), FromHex(kPacketHex));
  // Besides the two files of SetUp, the directory may hold just the input and the output; the
  // tool's temporary files have to be gone by the time it exits.
  EXPECT_EQ(Leftovers({"sample.png", "packet.xsub", "in.png", "out.xsub"}),
            std::vector<std::string>{});
}

// An RGBA image has no palette to take indices from, so the first opaque colour met becomes index
// 1, the next new one index 2, and so on. The last pixel, 9 9 9 with alpha 0, must join the other
// transparent ones in index 0 instead of using up an entry.
TEST_F(XsubTool, EncodeNumbersRgbaColoursInTheOrderTheyAppear) {
  // red red blue green / four transparent: indices 1 1 2 3 / 0 0 0 0, the same fields as above.
  WriteBytes(Path("in.png"),
             RgbaPng(4, 2, {kRed, kRed, kBlue, kGreen, kClear, kClear, kClear, {9, 9, 9, 0}}));
  ASSERT_EQ(
      Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "0:00:00.000", "--end", "0:00:01.000"})
          .status,
      0);
  const Bytes packet = ReadBytes(Path("out.xsub"));
  ASSERT_EQ(packet.size(), 56u);
  // Bytes 41 to 52 are the palette, three bytes an entry: 0000FF for index 0, then red, blue and
  // green. The two fields follow from byte 53.
  EXPECT_EQ(Bytes(packet.begin() + 41, packet.end()),
            FromHex("00 00 FF FF 00 00 00 00 FF 00 FF 00 96 70 10"));
}

// The given colours replace entries 1 to 3 in order while the pixels keep their indices, so red
// turns into 010203. One colour is written with a leading # and two without, since both forms are
// accepted.
TEST_F(XsubTool, EncodeTakesTheColoursGivenInsteadOfTheImages) {
  WriteBytes(Path("in.png"),
             RgbaPng(4, 2, {kRed, kRed, kBlue, kGreen, kClear, kClear, kClear, kClear}));
  ASSERT_EQ(Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "0:00:00.000", "--end",
                  "0:00:01.000", "--colors", "#010203,040506,0A0B0C"})
                .status,
            0);
  const Bytes packet = ReadBytes(Path("out.xsub"));
  // The range stops before byte 53 and so covers the palette alone; entry 0 stays 0000FF, because
  // --colors sets entries 1 to 3.
  EXPECT_EQ(Bytes(packet.begin() + 41, packet.begin() + 53),
            FromHex("00 00 FF 01 02 03 04 05 06 0A 0B 0C"));
}

TEST_F(XsubTool, EncodeAddsATransparentLineToAnOddHeight) {
  // 4 x 3: lines 0 and 1 as in the worked example, line 2 four pixels of index 1.
  WriteBytes(Path("in.png"), RgbaPng(4, 3,
                                     {kRed, kRed, kBlue, kGreen, kClear, kClear, kClear, kClear,
                                      kRed, kRed, kRed, kRed}));
  const Outcome run =
      Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "0:00:00.000", "--end", "0:00:01"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("3 lines high; added a transparent line"), std::string::npos) << run.err;
  const Result<Header> header = ParseHeader(ReadBytes(Path("out.xsub")));
  ASSERT_TRUE(header.ok());
  // The header has to carry the height after the extra line, 4 and not 3, so that each field has
  // two lines.
  EXPECT_EQ(header->height, 4);
  EXPECT_TRUE(header->WellFormed());
  // Top field: lines 0 and 2 (96 70, then 11 for four of index 1); bottom: lines 1 and 3 (10 10).
  const Bytes packet = ReadBytes(Path("out.xsub"));
  EXPECT_EQ(Bytes(packet.begin() + 53, packet.end()), FromHex("96 70 11 10 10"));
}

TEST_F(XsubTool, EncodeReducesAFourthColourWithANote) {
  // Four opaque colours: red 3 times, blue and green twice, pinkish once (nearest to red).
  const std::vector<Rgba> pixels = {kRed, kRed, kRed, kBlue, kBlue, kGreen, kGreen, kPinkish};
  WriteBytes(Path("in.png"), RgbaPng(4, 2, pixels));
  const Outcome run =
      Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "0:00:00.000", "--end", "0:00:01"});
  ASSERT_EQ(run.status, 0) << run.err;
  // rfind with position 0 can match at the start only, so this is a prefix test. The prefix ends
  // before the PSNR figure, which leaves its value open.
  EXPECT_EQ(run.err.rfind("xsub: note: in.png: reduced 4 colours to index 0 and 3 colours; "
                          "composite PSNR ",
                          0),
            0u)
      << run.err;
  // One newline means one note, with nothing else on stderr.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  ASSERT_EQ(Xsub({"decode", "out.xsub", "-o", "out.png"}).status, 0);
  // Blue and green keep their entries; pinkish shares the entry of red, the nearest.
  const std::vector<Rgba> decoded = Colors(ReadPng("out.png"));
  // Fatal on a wrong size, because the checks below index up to pixel 7.
  ASSERT_EQ(decoded.size(), 8u);
  EXPECT_EQ(decoded[3], kBlue);
  EXPECT_EQ(decoded[4], kBlue);
  EXPECT_EQ(decoded[5], kGreen);
  EXPECT_EQ(decoded[6], kGreen);
  // Pixels 1, 2 and 7 are compared with pixel 0 and not with kRed: they must share one entry, but
  // the reducer may choose a colour for it that is not exactly red.
  for (const std::size_t reddish : std::initializer_list<std::size_t>{1, 2, 7})
    EXPECT_EQ(decoded[reddish], decoded[0]) << reddish;

  // --quantize asks for what this image gets anyway.
  const Bytes reduced = ReadBytes(Path("out.xsub"));
  ASSERT_EQ(Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "0:00:00.000", "--end",
                  "0:00:01", "--quantize"})
                .status,
            0);
  EXPECT_EQ(ReadBytes(Path("out.xsub")), reduced);
}

// Checks how --dither and --colors affect the reduction, and that the note on stderr names the
// variant used. The last part covers an image that needs no reduction.
TEST_F(XsubTool, EncodeTakesDitherAndFixedColoursIntoTheReduction) {
  const std::vector<Rgba> pixels = {kRed, kRed, kRed, kBlue, kBlue, kGreen, kGreen, kPinkish};
  WriteBytes(Path("four.png"), RgbaPng(4, 2, pixels));
  const std::vector<std::string> encode = {"encode",  "four.png", "-o",    "out.xsub",
                                           "--start", "0:00:00",  "--end", "0:00:01"};
  // Appends further options to a copy of the common arguments, so one run's options do not carry
  // over into the next.
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> arguments = encode;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Xsub(arguments);
  };
  const Outcome dithered = with({"--dither"});
  ASSERT_EQ(dithered.status, 0) << dithered.err;
  EXPECT_NE(dithered.err.find("to index 0 and 3 colours, dithered; "), std::string::npos)
      << dithered.err;

  const Outcome fixed = with({"--colors", "FFFFFF,000000,808080"});
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_NE(fixed.err.find("to index 0 and the 3 --colors; "), std::string::npos) << fixed.err;
  const Bytes packet = ReadBytes(Path("out.xsub"));
  // Guards the iterators below: a packet of fewer than 53 bytes would put them past its end.
  ASSERT_GE(packet.size(), 53u);
  // Bytes 44 to 52 are entries 1 to 3, the given colours in the order given. Entry 0 in bytes 41
  // to 43 is left out.
  EXPECT_EQ(Bytes(packet.begin() + 44, packet.begin() + 53), FromHex("FF FF FF 00 00 00 80 80 80"));

  // Three colours map exactly: --dither changes no byte and says why.
  WriteBytes(Path("three.png"),
             RgbaPng(4, 2, {kRed, kRed, kBlue, kGreen, kClear, kClear, kClear, kClear}));
  const Outcome exact = Xsub({"encode", "three.png", "-o", "out.xsub", "--start", "0:00:00",
                              "--end", "0:00:01", "--dither"});
  ASSERT_EQ(exact.status, 0) << exact.err;
  // The whole of stderr is compared, so a reduction note beside this one would fail the test.
  EXPECT_EQ(exact.err,
            "xsub: note: three.png: --dither has nothing to do, since the image maps exactly (at "
            "most 3 opaque colours, no partial alpha); --quantize reduces it anyway\n");
  // The same palette and field bytes as the plain RGBA encode gives, which shows that --dither
  // left the exact mapping alone.
  const Bytes exactPacket = ReadBytes(Path("out.xsub"));
  EXPECT_EQ(Bytes(exactPacket.begin() + 41, exactPacket.end()),
            FromHex("00 00 FF FF 00 00 00 00 FF 00 FF 00 96 70 10"));
}

// The images xsub encode refused until it had the reducer: a fifth colour, partial alpha.
TEST_F(XsubTool, EncodeReducesWhatDoesNotMapExactly) {
  WriteBytes(Path("five.png"),
             RgbaPng(4, 2, {kRed, kGreen, kBlue, kWhite, kPinkish, kClear, kClear, kClear}));
  // Both visible pixels have the RGB of red, so the note counts one colour; it is the alpha of 80
  // hex in one pixel that rules out an exact mapping.
  WriteBytes(Path("partly.png"), RgbaPng(2, 2, {kRed, {0xFF, 0, 0, 0x80}, kClear, kClear}));
  const struct {
    const char* input;
    const char* note;
    bool redKept;  // an entry to spare for red, the top-left pixel
  } cases[] = {
      {"five.png", "xsub: note: five.png: reduced 5 colours to index 0 and 3 colours; ", false},
      {"partly.png",
       "xsub: note: partly.png: reduced 1 colour and partial alpha (1 pixel) to index 0 and 3 "
       "colours; ",
       true},
  };
  // Both inputs must still produce a well-formed packet with exit status 0 and a single note,
  // because a reduction is reported and is not an error.
  for (const auto& c : cases) {
    const Outcome run =
        Xsub({"encode", c.input, "-o", "out.xsub", "--start", "0:00:00.000", "--end", "0:00:01"});
    ASSERT_EQ(run.status, 0) << c.input << ": " << run.err;
    EXPECT_EQ(run.err.rfind(c.note, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const Result<Header> header = ParseHeader(ReadBytes(Path("out.xsub")));
    ASSERT_TRUE(header.ok()) << c.input;
    EXPECT_TRUE(header->WellFormed()) << c.input;
    // Five colours have to share three entries, so five.png promises no exact red and its check
    // ends here. The partly transparent image has one colour for three entries, and its opaque red
    // must come back unchanged.
    if (!c.redKept) continue;
    ASSERT_EQ(Xsub({"decode", "out.xsub", "-o", "out.png"}).status, 0) << c.input;
    EXPECT_EQ(Colors(ReadPng("out.png"))[0], kRed) << c.input;
  }
}

// The expected values can be worked out from the packet: 1:02:03.004 is 3600000 + 120000 + 3000 +
// 4 = 3723004 ms, right is 10 + 4 - 1 = 13 and bottom 20 + 2 - 1 = 21. The bottom field starts 2
// bytes into the field data, which leaves it 56 - 53 - 2 = 1 byte.
TEST_F(XsubTool, InfoPrintsEveryHeaderField) {
  const Outcome run = Xsub({"info", "packet.xsub"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* line : {
           "file               packet.xsub, 56 bytes\n",
           "timestamp          [01:02:03.004-01:02:05.500]\n",
           "start              1:02:03.004 (3723004 ms)\n",
           "end                1:02:05.500 (3725500 ms)\n",
           "width x height     4 x 2\n",
           "left, top          10, 20\n",
           "right, bottom      13, 21\n",
           "bottomFieldOffset  2\n",
           "top field          2 bytes, 1 lines\n",
           "bottom field       1 bytes, 1 lines\n",
           "palette            0:0000FF 1:112233 2:445566 3:778899\n",
           "problems           none\n",
       }) {
    // Each expected line is searched for on its own, so the order of the lines is not fixed. On
    // failure the whole output is printed.
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
  }
}

TEST_F(XsubTool, InfoShowsAPositionLeftOfTheScreenBothWays) {
  WriteBytes(Path("in.png"), RgbaPng(4, 2, std::vector<Rgba>(8, kRed)));
  // The value of --at begins with a dash, so the tool has to take it as the option's value and not
  // as another option.
  ASSERT_EQ(Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "0:00:00.000", "--end",
                  "0:00:01.000", "--at", "-5,10"})
                .status,
            0);
  const Outcome run = Xsub({"info", "out.xsub"});
  ASSERT_EQ(run.status, 0) << run.err;
  // right is -5 + 4 - 1 = -2, bottom 10 + 2 - 1.
  EXPECT_NE(run.out.find("left, top          65531 (-5 if negative), 10\n"), std::string::npos)
      << run.out;
  // The header holds positions in 16 bits, where -5 is 65536 - 5 = 65531 and -2 is 65534. The bits
  // cannot tell which was meant, so info prints both readings.
  EXPECT_NE(run.out.find("right, bottom      65534 (-2 if negative), 11\n"), std::string::npos)
      << run.out;
}

TEST_F(XsubTool, InfoWritesJson) {
  const Outcome run = Xsub({"info", "packet.xsub", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* member : {
           "\"size\": 56,",
           "\"timestamp\": \"[01:02:03.004-01:02:05.500]\",",
           "\"start\": \"01:02:03.004\",",
           "\"startMs\": 3723004,",
           "\"endMs\": 3725500,",
           "\"width\": 4,",
           "\"height\": 2,",
           "\"left\": 10,",
           "\"top\": 20,",
           "\"right\": 13,",
           "\"bottom\": 21,",
           "\"bottomFieldOffset\": 2,",
           "\"topFieldSize\": 2,",
           "\"bottomFieldSize\": 1,",
           "\"palette\": [\"#0000ff\", \"#112233\", \"#445566\", \"#778899\"],",
           "\"problems\": []",
       }) {
    EXPECT_NE(run.out.find(member), std::string::npos) << member << " in\n" << run.out;
  }
  EXPECT_EQ(run.out.front(), '{');
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
}

// Makes three independent changes to a good packet and expects info to report all of them instead
// of stopping at the first, in both output forms.
TEST_F(XsubTool, InfoListsEveryProblemOfAMalformedPacketAndFails) {
  Bytes packet = FromHex(kPacketHex);
  // Byte 35 is the low byte of right. The rule is left + width - 1 = 10 + 4 - 1 = 13, so 14
  // contradicts the width.
  packet[35] = 14;         // right should be 13
  packet[0] = '(';         // not a timestamp
  // The bottom field runs to the end of the packet, so an added byte counts as part of it,
  // although its one line is already complete.
  packet.push_back(0x00);  // a byte behind the bottom field's line
  WriteBytes(Path("bad.xsub"), packet);
  for (const bool json : {false, true}) {
    const Outcome run = json ? Xsub({"info", "bad.xsub", "--json"}) : Xsub({"info", "bad.xsub"});
    EXPECT_EQ(run.status, 1);
    for (const char* code : {"malformed-timestamp", "right-mismatch", "trailing-bytes"}) {
      EXPECT_NE(run.out.find(code), std::string::npos) << code << " in\n" << run.out;
    }
    // The details go to stdout and a single summary line to stderr. With the exit status of 1, a
    // script can notice a bad packet without reading the listing.
    EXPECT_EQ(run.err, "xsub: bad.xsub: malformed packet: 3 problems found, listed above\n");
  }
}

TEST_F(XsubTool, DecodeDrawsThePacketInItsColours) {
  const Outcome run = Xsub({"decode", "packet.xsub", "-o", "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote out.png: 4 x 2\n");
  const PngImage image = ReadPng("out.png");
  // Fatal, because the pixels and palette checked below are indices and entries, which an RGBA
  // image would not have in this form.
  ASSERT_TRUE(image.paletted);
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.pixels, (Bytes{1, 1, 2, 3, 0, 0, 0, 0}));
  ASSERT_EQ(image.palette.size(), 4u);
  // The entry keeps the packet's RGB 0000FF and is made transparent by its alpha of 0 alone.
  EXPECT_EQ(image.palette[0], (Rgba{0x00, 0x00, 0xFF, 0x00}));  // index 0 is transparent
  EXPECT_EQ(image.palette[1], (Rgba{0x11, 0x22, 0x33, 0xFF}));
  EXPECT_EQ(image.palette[3], (Rgba{0x77, 0x88, 0x99, 0xFF}));
}

TEST_F(XsubTool, DecodeHidesTheIndicesNotShown) {
  const struct {
    const char* show;
    Bytes pixels;
  } cases[] = {
      {"0123", {1, 1, 2, 3, 0, 0, 0, 0}},
      {"123", {1, 1, 2, 3, 0, 0, 0, 0}},
      {"13", {1, 1, 0, 3, 0, 0, 0, 0}},
      // A shown background takes the lowest hidden index.
      {"013", {1, 1, 0, 3, 2, 2, 2, 2}},
  };
  // With 13 the single pixel of index 2 is hidden and becomes 0. With 013 that pixel becomes 0 as
  // well, while the four background pixels are now to be seen, so they cannot stay in 0 and move
  // to 2, the index set free by hiding it.
  for (const auto& c : cases) {
    ASSERT_EQ(
        Xsub({"decode", "packet.xsub", "-o", "out.png", "--show", c.show, "--backdrop", "none"})
            .status,
        0);
    EXPECT_EQ(ReadPng("out.png").pixels, c.pixels) << c.show;
  }
}

// Sends the sample through encode and decode and expects the same indices and the same colours, so
// neither step may renumber the palette or touch a pixel.
TEST_F(XsubTool, DecodeGivesBackThePictureOfTheSample) {
  ASSERT_EQ(Xsub({"encode", "sample.png", "-o", "sample.xsub", "--start", "0:00:01.000", "--end",
                  "0:00:04.000", "--at", "100,500"})
                .status,
            0);
  // info exits with 1 when it finds a problem, so a status of 0 says that the encoded packet is
  // well formed.
  ASSERT_EQ(Xsub({"info", "sample.xsub"}).status, 0);
  ASSERT_EQ(Xsub({"decode", "sample.xsub", "-o", "decoded.png"}).status, 0);
  const PngImage source = ReadPng("sample.png");
  const PngImage decoded = ReadPng("decoded.png");
  // The sizes are compared first and fatally, since equal pixel lists mean little when the widths
  // differ.
  ASSERT_EQ(decoded.width, source.width);
  ASSERT_EQ(decoded.height, source.height);
  EXPECT_EQ(decoded.pixels, source.pixels);  // both paletted, entries in the same order
  EXPECT_EQ(Colors(decoded), Colors(source));
}

// Lines of seven pixels do not divide evenly into pairs, and the runs within them vary in length.
// The height of 6 is even, so no line is added and the decoded picture can equal the input
// exactly.
TEST_F(XsubTool, DecodeGivesBackAnOddWidthRgbaImage) {
  const Rgba kinds[4] = {kClear, kWhite, kBlue, kRed};
  std::vector<Rgba> pixels;
  // The formula scatters the four kinds: the first line comes out as clear, white, clear, blue,
  // white, blue, blue. Three opaque colours still map exactly.
  for (int i = 0; i < 7 * 6; ++i) pixels.push_back(kinds[(i * i + i / 3) % 4]);
  WriteBytes(Path("in.png"), RgbaPng(7, 6, pixels));
  ASSERT_EQ(
      Xsub({"encode", "in.png", "-o", "in.xsub", "--start", "0:00:00.000", "--end", "0:00:00.001"})
          .status,
      0);
  ASSERT_EQ(Xsub({"decode", "in.xsub", "-o", "out.png"}).status, 0);
  const PngImage decoded = ReadPng("out.png");
  EXPECT_EQ(decoded.width, 7u);
  // Compared as colours, because the source is RGBA and has no indices of its own.
  EXPECT_EQ(Colors(decoded), pixels);
}

TEST_F(XsubTool, HelpPrintsTheUsage) {
  const Outcome run = Xsub({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("usage: xsub encode IMAGE.png -o OUT.xsub"), std::string::npos);
}

// Makes a write fail part of the way through an output that already exists. The old file must
// survive whole, so new content may not go straight into it.
TEST_F(XsubTool, AFailedWriteLeavesTheOldOutputAndNoTemporaryFile) {
  WriteBytes(Path("out.xsub"), Bytes{'o', 'l', 'd'});
  // The sample's packet has 599 bytes; writes stop at 100.
  const Outcome run = Xsub(
      {"encode", "sample.png", "-o", "out.xsub", "--start", "0:00:01.000", "--end", "0:00:02.000"},
      100);
  // An ordinary exit status and a message show that the tool saw the failed write and handled it,
  // instead of being ended by a signal.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "xsub: cannot write out.xsub: File too large\n");
  EXPECT_EQ(ReadText(Path("out.xsub")), "old");
  EXPECT_EQ(Leftovers({"sample.png", "packet.xsub", "out.xsub"}), std::vector<std::string>{});
}

// Every kind of bad input: one line on stderr, a non-zero status, and the output file as it was.
struct BadInput {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // and underscores.
  const char* name;
  std::vector<std::string> arguments;
  // 1 where the command line is understood but a value or file cannot be used, 2 where the command
  // line itself is wrong, such as a missing command or an unknown option.
  int status;
  // A piece of the one stderr line, enough to tell this refusal from the others.
  const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of BadInput.
// Without it, a failure would print the parameter as raw bytes.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

// Adds the damaged and oversized inputs that the cases name. They are made afresh for every case,
// because each one runs in its own directory.
class XsubToolBadInput : public XsubTool, public ::testing::WithParamInterface<BadInput> {
 protected:
  void SetUp() override {
    // Has to come first, since it creates the directory that every later line writes into.
    XsubTool::SetUp();
    WriteBytes(Path("not-a-png.png"), Bytes{'h', 'e', 'l', 'l', 'o'});
    Bytes corrupt = EncodeRgbaPng(2, 2, Bytes(16, 0xFF));
    // Half a PNG still begins with the PNG signature, so it gets past the check that refuses
    // not-a-png.png and fails later, with a different message.
    corrupt.resize(corrupt.size() / 2);
    WriteBytes(Path("corrupt.png"), corrupt);
    WriteBytes(Path("wide.png"), RgbaPng(70000, 2, std::vector<Rgba>(140000, kRed)));
    // 4000 x 80 pixels alternating red and blue: a top field of 40 lines of 2000 bytes.
    std::vector<Rgba> alternating;
    // No two neighbours match, so every pixel is a run of its own and takes 4 bits: 4000 pixels
    // make 2000 bytes a line, and 40 lines make 80000. The offset of the bottom field has 16 bits
    // and cannot go beyond 65535.
    for (int i = 0; i < 4000 * 80; ++i) alternating.push_back(i % 2 == 0 ? kRed : kBlue);
    WriteBytes(Path("huge-field.png"), RgbaPng(4000, 80, alternating));
    const Bytes packet = FromHex(kPacketHex);
    // 40 bytes end inside the 53-byte header, so there are no complete fields to read.
    WriteBytes(Path("short.xsub"), Bytes(packet.begin(), packet.begin() + 40));
    // One byte of field data is left, so a bottomFieldOffset of 2 points beyond the end.
    WriteBytes(Path("cut54.xsub"), Bytes(packet.begin(), packet.begin() + 54));
    // Both bytes of the top field are left, so the offset points exactly at the end. The header
    // passes, and the fault shows when the bottom field's line is decoded from 0 bytes.
    WriteBytes(Path("cut55.xsub"), Bytes(packet.begin(), packet.begin() + 55));
    // Only the header is kept. The values patched below agree with each other, so that the packet
    // is refused for its empty bitmap and not for a mismatch.
    Bytes empty(packet.begin(), packet.begin() + 53);
    empty[27] = 0;  // width 0, right 9 = left 10 + 0 - 1, bottomFieldOffset 0
    empty[35] = 9;
    empty[39] = 0;
    WriteBytes(Path("empty.xsub"), empty);
    // 65535 x 65534 pixels in 131,121 bytes: every line a line-fill code (00 01).
    Bytes vast(packet.begin(), packet.begin() + 53);
    // Width and height are stored low byte first: FF FF is 65535 and FE FF is 65534. The height is
    // kept even so that both fields have 32767 lines.
    vast[27] = 0xFF, vast[28] = 0xFF, vast[29] = 0xFE, vast[30] = 0xFF;
    // The true sums, 65544 and 65553, do not fit in 16 bits and are stored modulo 65536 as 8 and
    // 17.
    vast[35] = 8, vast[36] = 0, vast[37] = 17, vast[38] = 0;  // 10 + 65535 - 1 and 20 + 65534 - 1
    vast[39] = 0xFE, vast[40] = 0xFF;                         // 32767 lines of 2 bytes
    // 65534 lines of 2 bytes and the 53 of the header make 131121 bytes. The packet is consistent
    // throughout, so its size alone is the reason to refuse it.
    for (int line = 0; line < 2 * 32767; ++line) vast.insert(vast.end(), {0x00, 0x01});
    WriteBytes(Path("vast.xsub"), vast);
    // A second name for the same file. Comparing path strings would miss it, so the tool has to
    // recognise the file itself before it writes.
    fs::create_hard_link(Path("packet.xsub"), Path("same-packet.xsub"));
    // What a failed run must leave as it was.
    WriteBytes(Path("out.xsub"), Bytes{'o', 'l', 'd'});
    WriteBytes(Path("out.png"), Bytes{'o', 'l', 'd'});
  }
};

// Runs one case and checks the promises common to all: the status, a single line beginning with
// the program's name, and a directory whose files are the same as before.
TEST_P(XsubToolBadInput, SaysWhatIsWrongOnceAndWritesNothing) {
  const BadInput& input = GetParam();
  // With no known names given, Leftovers lists every file in the directory.
  const std::vector<std::string> files = Leftovers({});
  const Bytes packetBefore = ReadBytes(Path("packet.xsub"));
  const Outcome run = Xsub(input.arguments);
  EXPECT_EQ(run.status, input.status) << run.err;
  EXPECT_EQ(run.err.rfind("xsub: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find(input.says), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(Path("out.xsub")), "old");
  EXPECT_EQ(ReadText(Path("out.png")), "old");
  // Two cases name this packet as the output, directly or through its hard link, so its content is
  // compared as well as its presence.
  EXPECT_EQ(ReadBytes(Path("packet.xsub")), packetBefore);
  std::vector<std::string> after = Leftovers({});
  std::sort(after.begin(), after.end());
  std::vector<std::string> before = files;
  std::sort(before.begin(), before.end());
  // The lists were sorted first because the directory order may differ between two readings. A
  // stray temporary file or a deleted input would make them unequal.
  EXPECT_EQ(after, before) << "files appeared or vanished";
}

const std::vector<std::string> kTimes = {"--start", "0:00:01.000", "--end", "0:00:02.000"};

// Builds an encode command that is complete without the extra arguments, so that a case differs
// from a good command only in what it tests. The extras go last; a bare file name among them is
// read as a second image.
std::vector<std::string> EncodeArgs(const std::string& input, std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"encode", input, "-o", "out.xsub"};
  arguments.insert(arguments.end(), kTimes.begin(), kTimes.end());
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The cases run from unreadable inputs and bad option values to damaged packets and unusable
// outputs, all with status 1, and end with command lines that are wrong in themselves, with status
// 2. Near misses are chosen to separate messages: 1:2:3 has the wrong form, 0:60:00.000 has the
// right form but a minute too many, and 100:00:00.000 fails on its hours. The function at the end
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    , XsubToolBadInput,
    ::testing::Values(
        BadInput{"missing_input", EncodeArgs("missing.png"), 1,
                 "cannot read missing.png: No such file or directory"},
        BadInput{
            "input_is_a_directory", {"info", "."}, 1, ".: not a track directory: no track.json"},
        BadInput{"not_a_png", EncodeArgs("not-a-png.png"), 1, "not-a-png.png: not a PNG image"},
        BadInput{"corrupt_png", EncodeArgs("corrupt.png"), 1, "corrupt.png: unreadable PNG image"},
        BadInput{"image_too_wide", EncodeArgs("wide.png"), 1,
                 "70000 x 2 pixels, but a packet holds at most 65535 x 65535"},
        BadInput{"top_field_too_large", EncodeArgs("huge-field.png"), 1,
                 "the top field codes to 80000 bytes"},
        BadInput{
            "malformed_time",
            {"encode", "sample.png", "-o", "out.xsub", "--start", "1:2:3", "--end", "0:00:02.000"},
            1,
            "--start '1:2:3': expected H:MM:SS.mmm"},
        BadInput{"minutes_out_of_range",
                 {"encode", "sample.png", "-o", "out.xsub", "--start", "0:60:00.000", "--end",
                  "1:00:02.000"},
                 1,
                 "minutes and seconds run from 00 to 59"},
        BadInput{"time_beyond_99_hours",
                 {"encode", "sample.png", "-o", "out.xsub", "--start", "0:00:00", "--end",
                  "100:00:00.000"},
                 1,
                 "hours run from 0 to 99"},
        BadInput{"end_before_start",
                 {"encode", "sample.png", "-o", "out.xsub", "--start", "0:00:02.000", "--end",
                  "0:00:01.000"},
                 1,
                 "--end 0:00:01.000 is before --start 0:00:02.000"},
        BadInput{"colours_too_few", EncodeArgs("sample.png", {"--colors", "FFFFFF,000000"}), 1,
                 "expected three colours"},
        BadInput{"colour_not_hex", EncodeArgs("sample.png", {"--colors", "FFFFFF,000000,GG0000"}),
                 1, "expected three colours"},
        BadInput{"position_malformed", EncodeArgs("sample.png", {"--at", "10"}), 1,
                 "--at '10': expected X,Y"},
        BadInput{"position_out_of_range", EncodeArgs("sample.png", {"--at", "70000,0"}), 1,
                 "--at '70000,0': expected X,Y, each -32768 to 65535"},
        BadInput{"show_out_of_range",
                 {"decode", "packet.xsub", "-o", "out.png", "--show", "4"},
                 1,
                 "--show '4': expected digits 0 to 3"},
        BadInput{"truncated_header",
                 {"info", "short.xsub"},
                 1,
                 "short.xsub: not a valid packet: 40 bytes"},
        BadInput{"bottom_field_beyond_the_end",
                 {"decode", "cut54.xsub", "-o", "out.png"},
                 1,
                 "cut54.xsub: not a valid packet: bottomFieldOffset 2 points past"},
        BadInput{"truncated_packet",
                 {"decode", "cut55.xsub", "-o", "out.png"},
                 1,
                 "cut55.xsub: malformed packet: bottom field: its 0 bytes hold 0 of its 1 lines"},
        BadInput{"empty_bitmap",
                 {"decode", "empty.xsub", "-o", "out.png"},
                 1,
                 "the packet's bitmap is 0 x 2; a PNG needs at least one pixel"},
        BadInput{"bitmap_too_large_to_draw",
                 {"decode", "vast.xsub", "-o", "out.png"},
                 1,
                 "the packet's bitmap is 65535 x 65534, more than this tool draws"},
        BadInput{"output_directory_missing",
                 {"decode", "packet.xsub", "-o", "no-such-dir/out.png"},
                 1,
                 "cannot write no-such-dir/out.png: No such file or directory"},
        BadInput{"output_is_a_directory",
                 {"decode", "packet.xsub", "-o", "."},
                 1,
                 "cannot write .: it is a directory"},
        BadInput{"output_is_the_input",
                 {"decode", "packet.xsub", "-o", "packet.xsub"},
                 1,
                 "the output packet.xsub is the input"},
        BadInput{"output_is_the_input_by_another_name",
                 {"decode", "packet.xsub", "-o", "same-packet.xsub"},
                 1,
                 "the output same-packet.xsub is the input"},
        BadInput{"no_command", {}, 2, "missing a command"},
        BadInput{"unknown_command", {"transcode", "packet.xsub"}, 2, "unknown command 'transcode'"},
        BadInput{"unknown_option", {"info", "packet.xsub", "--yaml"}, 2, "unknown option --yaml"},
        BadInput{"missing_output", {"decode", "packet.xsub"}, 2, "missing -o"},
        BadInput{"missing_time", {"encode", "sample.png", "-o", "out.xsub"}, 2, "missing --start"},
        BadInput{"two_images_to_encode", EncodeArgs("sample.png", {"sample.png"}), 2,
                 "encode takes one image; 'sample.png' is a second"},
        BadInput{"option_without_value", {"decode", "packet.xsub", "-o"}, 2, "-o needs a value"}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace xsub::tool
