// xsub decode as a user runs it: the picture a packet draws, the indices it hides, and the one
// line a bad packet, a bad output or an input that is not a file gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_commands.h"

namespace xsub::tool::packet_commands {
namespace {

// A FIFO no one writes to would hold the tool forever were it waited on.
TEST(XsubToolInput, RefusesAnInputThatIsNotARegularFileWithoutWaitingOnIt) {
  for (const std::string command : {"decode", "info"}) {
    test::ScratchDirectory dir;
    ASSERT_EQ(mkfifo((dir / "in.xsub").c_str(), 0600), 0);
    std::vector<std::string> arguments = {command, "in.xsub"};
    if (command == "decode") arguments.insert(arguments.end(), {"-o", "out.png"});
    test::ExpectRefusedInOneLine(test::RunTool(XSUB_TOOL_PATH, dir.path(), arguments, {}),
                                 "xsub: cannot read in.xsub: not a regular file\n", dir,
                                 {"in.xsub"}, command);
  }
}

TEST_F(XsubTool, DecodeDrawsThePacketInItsColours) {
  const Outcome run = Xsub({"decode", "packet.xsub", "-o", "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote out.png: 4 x 2\n");
  const PngImage image = ReadPng("out.png");
  ASSERT_TRUE(image.paletted);
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.pixels, (Bytes{1, 1, 2, 3, 0, 0, 0, 0}));
  ASSERT_EQ(image.palette.size(), 4u);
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
  for (const auto& c : cases) {
    ASSERT_EQ(
        Xsub({"decode", "packet.xsub", "-o", "out.png", "--show", c.show, "--backdrop", "none"})
            .status,
        0);
    EXPECT_EQ(ReadPng("out.png").pixels, c.pixels) << c.show;
  }
}

TEST_F(XsubTool, DecodeGivesBackThePictureOfTheSample) {
  ASSERT_EQ(Xsub({"encode", "sample.png", "-o", "sample.xsub", "--start", "0:00:01.000", "--end",
                  "0:00:04.000", "--at", "100,500"})
                .status,
            0);
  ASSERT_EQ(Xsub({"info", "sample.xsub"}).status, 0);
  ASSERT_EQ(Xsub({"decode", "sample.xsub", "-o", "decoded.png"}).status, 0);
  const PngImage source = ReadPng("sample.png");
  const PngImage decoded = ReadPng("decoded.png");
  ASSERT_EQ(decoded.width, source.width);
  ASSERT_EQ(decoded.height, source.height);
  EXPECT_EQ(decoded.pixels, source.pixels);  // both paletted, entries in the same order
  EXPECT_EQ(Colors(decoded), Colors(source));
}

TEST_F(XsubTool, DecodeGivesBackAnOddWidthRgbaImage) {
  const Rgba kinds[4] = {kClear, kWhite, kBlue, kRed};
  std::vector<Rgba> pixels;
  for (int i = 0; i < 7 * 6; ++i) pixels.push_back(kinds[(i * i + i / 3) % 4]);
  WriteBytes(Path("in.png"), RgbaPng(7, 6, pixels));
  ASSERT_EQ(
      Xsub({"encode", "in.png", "-o", "in.xsub", "--start", "0:00:00.000", "--end", "0:00:00.001"})
          .status,
      0);
  ASSERT_EQ(Xsub({"decode", "in.xsub", "-o", "out.png"}).status, 0);
  const PngImage decoded = ReadPng("out.png");
  EXPECT_EQ(decoded.width, 7u);
  EXPECT_EQ(Colors(decoded), pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Decode, XsubToolBadInput,
    ::testing::Values(
        BadInput{"show_out_of_range",
                 {"decode", "packet.xsub", "-o", "out.png", "--show", "4"},
                 2,
                 "--show '4': expected digits 0 to 3"},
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
                 "the output same-packet.xsub is the input"}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace xsub::tool::packet_commands
