// xsub encode as a user runs it: the packet a PNG becomes, exact and reduced colours, an odd
// height, a failed write, and the one line each bad image or option gets. The table of bad inputs
// is shared with the decode, info and command line tests; each instantiates its own rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_commands.h"

namespace xsub::tool::packet_commands {
namespace {

TEST_F(XsubTool, EncodeWritesThePacketOfAPalettedImage) {
  // Palette order decides the indices: entry 1 is 112233 and so on.
  const std::vector<Rgba> palette = {
      {0, 0, 0, 0}, {0x11, 0x22, 0x33, 0xFF}, {0x44, 0x55, 0x66, 0xFF}, {0x77, 0x88, 0x99, 0xFF}};
  WriteBytes(Path("in.png"), EncodePalettedPng(4, 2, Bytes{1, 1, 2, 3, 0, 0, 0, 0}, palette));
  const Outcome run = Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "1:02:03.004", "--end",
                            "1:02:05.5", "--at", "10,20"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("wrote out.xsub: 56 bytes"), std::string::npos) << run.out;
  EXPECT_EQ(ReadBytes(Path("out.xsub")), FromHex(kPacketHex));
  EXPECT_EQ(Leftovers({"sample.png", "packet.xsub", "in.png", "out.xsub"}),
            std::vector<std::string>{});
}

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
  EXPECT_EQ(Bytes(packet.begin() + 41, packet.end()),
            FromHex("00 00 FF FF 00 00 00 00 FF 00 FF 00 96 70 10"));
}

TEST_F(XsubTool, EncodeTakesTheColoursGivenInsteadOfTheImages) {
  WriteBytes(Path("in.png"),
             RgbaPng(4, 2, {kRed, kRed, kBlue, kGreen, kClear, kClear, kClear, kClear}));
  ASSERT_EQ(Xsub({"encode", "in.png", "-o", "out.xsub", "--start", "0:00:00.000", "--end",
                  "0:00:01.000", "--colors", "#010203,040506,0A0B0C"})
                .status,
            0);
  const Bytes packet = ReadBytes(Path("out.xsub"));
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
  EXPECT_EQ(run.err.rfind("xsub: note: in.png: reduced 4 colours to index 0 and 3 colours; "
                          "composite PSNR ",
                          0),
            0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  ASSERT_EQ(Xsub({"decode", "out.xsub", "-o", "out.png"}).status, 0);
  // Blue and green keep their entries; pinkish shares the entry of red, the nearest.
  const std::vector<Rgba> decoded = Colors(ReadPng("out.png"));
  ASSERT_EQ(decoded.size(), 8u);
  EXPECT_EQ(decoded[3], kBlue);
  EXPECT_EQ(decoded[4], kBlue);
  EXPECT_EQ(decoded[5], kGreen);
  EXPECT_EQ(decoded[6], kGreen);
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

TEST_F(XsubTool, EncodeTakesDitherAndFixedColoursIntoTheReduction) {
  const std::vector<Rgba> pixels = {kRed, kRed, kRed, kBlue, kBlue, kGreen, kGreen, kPinkish};
  WriteBytes(Path("four.png"), RgbaPng(4, 2, pixels));
  const std::vector<std::string> encode = {"encode",  "four.png", "-o",    "out.xsub",
                                           "--start", "0:00:00",  "--end", "0:00:01"};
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
  ASSERT_GE(packet.size(), 53u);
  EXPECT_EQ(Bytes(packet.begin() + 44, packet.begin() + 53), FromHex("FF FF FF 00 00 00 80 80 80"));

  // Three colours map exactly: --dither changes no byte and says why.
  WriteBytes(Path("three.png"),
             RgbaPng(4, 2, {kRed, kRed, kBlue, kGreen, kClear, kClear, kClear, kClear}));
  const Outcome exact = Xsub({"encode", "three.png", "-o", "out.xsub", "--start", "0:00:00",
                              "--end", "0:00:01", "--dither"});
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(exact.err,
            "xsub: note: three.png: --dither has nothing to do, since the image maps exactly (at "
            "most 3 opaque colours, no partial alpha); --quantize reduces it anyway\n");
  const Bytes exactPacket = ReadBytes(Path("out.xsub"));
  EXPECT_EQ(Bytes(exactPacket.begin() + 41, exactPacket.end()),
            FromHex("00 00 FF FF 00 00 00 00 FF 00 FF 00 96 70 10"));
}

// The images xsub encode refused until it had the reducer: a fifth colour, partial alpha.
TEST_F(XsubTool, EncodeReducesWhatDoesNotMapExactly) {
  WriteBytes(Path("five.png"),
             RgbaPng(4, 2, {kRed, kGreen, kBlue, kWhite, kPinkish, kClear, kClear, kClear}));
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
  for (const auto& c : cases) {
    const Outcome run =
        Xsub({"encode", c.input, "-o", "out.xsub", "--start", "0:00:00.000", "--end", "0:00:01"});
    ASSERT_EQ(run.status, 0) << c.input << ": " << run.err;
    EXPECT_EQ(run.err.rfind(c.note, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const Result<Header> header = ParseHeader(ReadBytes(Path("out.xsub")));
    ASSERT_TRUE(header.ok()) << c.input;
    EXPECT_TRUE(header->WellFormed()) << c.input;
    if (!c.redKept) continue;
    ASSERT_EQ(Xsub({"decode", "out.xsub", "-o", "out.png"}).status, 0) << c.input;
    EXPECT_EQ(Colors(ReadPng("out.png"))[0], kRed) << c.input;
  }
}

TEST_F(XsubTool, AFailedWriteLeavesTheOldOutputAndNoTemporaryFile) {
  WriteBytes(Path("out.xsub"), Bytes{'o', 'l', 'd'});
  // The sample's packet has 599 bytes; writes stop at 100.
  const Outcome run = Xsub(
      {"encode", "sample.png", "-o", "out.xsub", "--start", "0:00:01.000", "--end", "0:00:02.000"},
      100);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "xsub: cannot write out.xsub: File too large\n");
  EXPECT_EQ(ReadText(Path("out.xsub")), "old");
  EXPECT_EQ(Leftovers({"sample.png", "packet.xsub", "out.xsub"}), std::vector<std::string>{});
}

TEST_P(XsubToolBadInput, SaysWhatIsWrongOnceAndWritesNothing) {
  const BadInput& input = GetParam();
  const std::vector<std::string> files = Leftovers({});
  const Bytes packetBefore = ReadBytes(Path("packet.xsub"));
  const Outcome run = Xsub(input.arguments);
  EXPECT_EQ(run.status, input.status) << run.err;
  EXPECT_EQ(run.err.rfind("xsub: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find(input.says), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(Path("out.xsub")), "old");
  EXPECT_EQ(ReadText(Path("out.png")), "old");
  EXPECT_EQ(ReadBytes(Path("packet.xsub")), packetBefore);
  std::vector<std::string> after = Leftovers({});
  std::sort(after.begin(), after.end());
  std::vector<std::string> before = files;
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before) << "files appeared or vanished";
}

INSTANTIATE_TEST_SUITE_P(
    Encode, XsubToolBadInput,
    ::testing::Values(
        BadInput{"missing_input", EncodeArgs("missing.png"), 1,
                 "cannot read missing.png: No such file or directory"},
        BadInput{"not_a_png", EncodeArgs("not-a-png.png"), 1, "not-a-png.png: not a PNG image"},
        BadInput{"corrupt_png", EncodeArgs("corrupt.png"), 1, "corrupt.png: unreadable PNG image"},
        BadInput{"image_too_wide", EncodeArgs("wide.png"), 1,
                 "70000 x 2 pixels, but a packet holds at most 65535 x 65535"},
        BadInput{"top_field_too_large", EncodeArgs("huge-field.png"), 1,
                 "the top field codes to 80000 bytes"},
        BadInput{
            "malformed_time",
            {"encode", "sample.png", "-o", "out.xsub", "--start", "1:2:3", "--end", "0:00:02.000"},
            2,
            "--start '1:2:3': expected H:MM:SS.mmm"},
        BadInput{"minutes_out_of_range",
                 {"encode", "sample.png", "-o", "out.xsub", "--start", "0:60:00.000", "--end",
                  "1:00:02.000"},
                 2,
                 "minutes and seconds run from 00 to 59"},
        BadInput{"time_beyond_99_hours",
                 {"encode", "sample.png", "-o", "out.xsub", "--start", "0:00:00", "--end",
                  "100:00:00.000"},
                 2,
                 "hours run from 0 to 99"},
        BadInput{"end_before_start",
                 {"encode", "sample.png", "-o", "out.xsub", "--start", "0:00:02.000", "--end",
                  "0:00:01.000"},
                 1,
                 "--end 0:00:01.000 is before --start 0:00:02.000"},
        BadInput{"colours_too_few", EncodeArgs("sample.png", {"--colors", "FFFFFF,000000"}), 2,
                 "expected three colours"},
        BadInput{"colour_not_hex", EncodeArgs("sample.png", {"--colors", "FFFFFF,000000,GG0000"}),
                 2, "expected three colours"},
        BadInput{"position_malformed", EncodeArgs("sample.png", {"--at", "10"}), 2,
                 "--at '10': expected X,Y"},
        BadInput{"position_out_of_range", EncodeArgs("sample.png", {"--at", "70000,0"}), 2,
                 "--at '70000,0': expected X,Y, each -32768 to 65535"}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace xsub::tool::packet_commands
