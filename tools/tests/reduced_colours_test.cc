// xsub convert telling what the colour reducer could not keep: with --shared-palette, the events
// whose text colours the track's three cannot hold, by their place; the rest keep theirs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_process.h"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;

// The notes on stderr that tell of colours the shared palette lacks.
std::vector<std::string> ColourNotes(const std::string& err) {
  std::vector<std::string> notes;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(at, end - at);
    if (line.find("shared colours") != std::string::npos) notes.push_back(line);
    at = end + 1;
  }
  return notes;
}

TEST(ReducedColours, ASharedPaletteNamesTheEventsWhoseColoursItCannotHold) {
  test::ScratchDirectory dir;
  // Four white lines and two yellow ones: with the outline, three colours; then one cyan line
  // and one magenta line, which cannot have their own.
  std::string script;
  const char* colours[] = {"", "", "", "", "#FFFF00", "#FFFF00", "#00FFFF", "#FF00FF"};
  for (int i = 0; i < 8; ++i) {
    const std::string second = std::to_string(i + 1);
    const std::string text = colours[i][0] == '\0' ? "Line number " + second
                                                   : std::string("<font color=\"") + colours[i] +
                                                         "\">Line number " + second + "</font>";
    script +=
        second + "\n00:00:0" + second + ",000 --> 00:00:0" + second + ",500\n" + text + "\n\n";
  }
  const std::string bytes = script;
  test::WriteBytes(dir.path() / "film.srt", test::Bytes(bytes.begin(), bytes.end()));
  const test::Outcome outcome = test::RunTool(
      XSUB_TOOL_PATH, dir.path(),
      {"convert", "film.srt", "-o", "track", "--frame", "720x576", "--shared-palette"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> notes = ColourNotes(outcome.err);
  ASSERT_EQ(notes.size(), 2u) << outcome.err;
  EXPECT_EQ(notes[0].rfind("xsub: note: film.srt:", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find(": event 7: the track's shared colours hold no entry near #00FFFF"),
            std::string::npos)
      << notes[0];
  EXPECT_NE(notes[1].find(": event 8: the track's shared colours hold no entry near #FF00FF"),
            std::string::npos)
      << notes[1];
  // Each picture on its own keeps its colours and says nothing of them.
  const test::Outcome own = test::RunTool(
      XSUB_TOOL_PATH, dir.path(), {"convert", "film.srt", "-o", "own", "--frame", "720x576"});
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(own.err.find("colours"), std::string::npos) << own.err;
}

}  // namespace
}  // namespace xsub::tool
