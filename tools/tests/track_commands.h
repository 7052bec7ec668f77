// xsub convert, export and info on track directories, run as a user runs them: a scratch
// directory, scripts and BDN indices made for a test, and what a track directory holds.
#ifndef XSUB_TOOLS_TESTS_TRACK_COMMANDS_H_
#define XSUB_TOOLS_TESTS_TRACK_COMMANDS_H_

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

namespace xsub::tool::track_commands {

namespace fs = std::filesystem;
using test::Bytes;
using test::CountOf;
using test::Outcome;
using test::ReadBytes;
using test::ReadText;
using test::WriteBytes;
using test::WriteText;

// What stderr holds besides notes, which tell of choices made (a font put in for another).
inline std::string WithoutNotes(const std::string& err) {
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    if (err.compare(at, 12, "xsub: note: ") != 0) kept += err.substr(at, end - at);
    at = end;
  }
  return kept;
}

// Every file under a directory, by its name, with its bytes.
inline std::vector<std::pair<std::string, Bytes>> Contents(const fs::path& directory) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    files.emplace_back(entry.path().filename().string(), ReadBytes(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Two events apart, the second at the top of the frame, and one in yellow.
inline const char kTwoEvents[] =
    "1\n00:00:01,000 --> 00:00:02,000\nFirst line\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\n{\\an8}<font color=\"#FFFF00\">Top line</font>\n";

class TrackCommands : public ::testing::Test {
 protected:
  Outcome Xsub(const std::vector<std::string>& arguments) {
    return test::RunTool(XSUB_TOOL_PATH, dir_.path(), arguments);
  }
  fs::path Path(const std::string& name) const { return dir_ / name; }

  // A BDN XML index of the given events, each "<Event ...>...</Event>", at 1080p and 25 frames.
  void WriteBdn(const std::string& name, const std::string& events) {
    WriteText(Path(name),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BDN Version=\"0.93\">\n"
              "  <Description>\n    <Name Title=\"t\" Content=\"\"/>\n"
              "    <Language Code=\"eng\"/>\n"
              "    <Format VideoFormat=\"1080p\" FrameRate=\"25\" DropFrame=\"False\"/>\n"
              "  </Description>\n  <Events>\n" +
                  events + "  </Events>\n</BDN>\n");
  }
  void WritePng(const std::string& name, uint32_t width, uint32_t height,
                const std::vector<Rgba>& pixels) {
    std::vector<uint8_t> rgba;
    for (const Rgba& pixel : pixels) rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    WriteBytes(Path(name), EncodeRgbaPng(width, height, rgba));
  }

  test::ScratchDirectory dir_;
};

}  // namespace xsub::tool::track_commands

#endif  // XSUB_TOOLS_TESTS_TRACK_COMMANDS_H_
