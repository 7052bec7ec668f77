// The packet commands run as a user runs them (encode, decode, info): a scratch directory with
// the sample image and the worked example's packet, PNGs made for a test, and the files a table
// of bad inputs needs, with what a refused run must leave as it was.
#ifndef XSUB_TOOLS_TESTS_PACKET_COMMANDS_H_
#define XSUB_TOOLS_TESTS_PACKET_COMMANDS_H_

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/named_files.h"
#include "cli/png_file.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "tool_process.h"
#include "xsub.hpp"

namespace xsub::tool::packet_commands {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::Outcome;
using test::ReadBytes;
using test::ReadText;
using test::WriteBytes;
using ::xsub::test::FromHex;
using ::xsub::test::worked::kPacketHex;

inline const Rgba kClear = {0, 0, 0, 0};
inline const Rgba kRed = {0xFF, 0, 0, 0xFF};
inline const Rgba kGreen = {0, 0xFF, 0, 0xFF};
inline const Rgba kBlue = {0, 0, 0xFF, 0xFF};
inline const Rgba kWhite = {0xFF, 0xFF, 0xFF, 0xFF};
inline const Rgba kPinkish = {0xF0, 0x10, 0x10, 0xFF};  // nearest to red

inline Bytes RgbaPng(uint32_t width, uint32_t height, const std::vector<Rgba>& pixels) {
  Bytes rgba;
  for (const Rgba& pixel : pixels) rgba.insert(rgba.end(), pixel.begin(), pixel.end());
  return EncodeRgbaPng(width, height, rgba);
}

inline std::vector<Rgba> Colors(const PngImage& image) {
  std::vector<Rgba> colors;
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    const Rgba color = image.PixelColor(i);
    colors.push_back(color[3] == 0 ? kClear : color);  // transparent is transparent, whatever RGB
  }
  return colors;
}

class XsubTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/xsub-tool-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    fs::copy_file(XSUB_SAMPLE_PATH, dir_ / "sample.png");
    WriteBytes(dir_ / "packet.xsub", FromHex(kPacketHex));
  }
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
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
  }

  fs::path dir_;
};

// Every kind of bad input: one line on stderr, a non-zero status, and the output file as it was.
struct BadInput {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  const char* says;
};

inline void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class XsubToolBadInput : public XsubTool, public ::testing::WithParamInterface<BadInput> {
 protected:
  void SetUp() override {
    XsubTool::SetUp();
    WriteBytes(Path("not-a-png.png"), Bytes{'h', 'e', 'l', 'l', 'o'});
    Bytes corrupt = EncodeRgbaPng(2, 2, Bytes(16, 0xFF));
    corrupt.resize(corrupt.size() / 2);
    WriteBytes(Path("corrupt.png"), corrupt);
    WriteBytes(Path("wide.png"), RgbaPng(70000, 2, std::vector<Rgba>(140000, kRed)));
    // 4000 x 80 pixels alternating red and blue: a top field of 40 lines of 2000 bytes.
    std::vector<Rgba> alternating;
    for (int i = 0; i < 4000 * 80; ++i) alternating.push_back(i % 2 == 0 ? kRed : kBlue);
    WriteBytes(Path("huge-field.png"), RgbaPng(4000, 80, alternating));
    const Bytes packet = FromHex(kPacketHex);
    WriteBytes(Path("short.xsub"), Bytes(packet.begin(), packet.begin() + 40));
    WriteBytes(Path("cut54.xsub"), Bytes(packet.begin(), packet.begin() + 54));
    WriteBytes(Path("cut55.xsub"), Bytes(packet.begin(), packet.begin() + 55));
    Bytes empty(packet.begin(), packet.begin() + 53);
    empty[27] = 0;  // width 0, right 9 = left 10 + 0 - 1, bottomFieldOffset 0
    empty[35] = 9;
    empty[39] = 0;
    WriteBytes(Path("empty.xsub"), empty);
    // 65535 x 65534 pixels in 131,121 bytes: every line a line-fill code (00 01).
    Bytes vast(packet.begin(), packet.begin() + 53);
    vast[27] = 0xFF, vast[28] = 0xFF, vast[29] = 0xFE, vast[30] = 0xFF;
    vast[35] = 8, vast[36] = 0, vast[37] = 17, vast[38] = 0;  // 10 + 65535 - 1 and 20 + 65534 - 1
    vast[39] = 0xFE, vast[40] = 0xFF;                         // 32767 lines of 2 bytes
    for (int line = 0; line < 2 * 32767; ++line) vast.insert(vast.end(), {0x00, 0x01});
    WriteBytes(Path("vast.xsub"), vast);
    fs::create_hard_link(Path("packet.xsub"), Path("same-packet.xsub"));
    // What a failed run must leave as it was.
    WriteBytes(Path("out.xsub"), Bytes{'o', 'l', 'd'});
    WriteBytes(Path("out.png"), Bytes{'o', 'l', 'd'});
  }
};

inline const std::vector<std::string> kTimes = {"--start", "0:00:01.000", "--end", "0:00:02.000"};

inline std::vector<std::string> EncodeArgs(const std::string& input,
                                           std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"encode", input, "-o", "out.xsub"};
  arguments.insert(arguments.end(), kTimes.begin(), kTimes.end());
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

}  // namespace xsub::tool::packet_commands

#endif  // XSUB_TOOLS_TESTS_PACKET_COMMANDS_H_
