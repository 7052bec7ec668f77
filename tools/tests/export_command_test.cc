// xsub export (and info) on a broken track directory, as a user runs them: the one line each
// fault gets, and nothing written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "track_commands.h"

namespace xsub::tool::track_commands {
namespace {

TEST_F(TrackCommands, RefusesABrokenTrackDirectoryInOneLineAndWritesNothing) {
  WriteText(Path("film.srt"), kTwoEvents);
  ASSERT_EQ(Xsub({"convert", "film.srt", "-o", "track", "--frame", "1920x1080"}).status, 0);
  const std::string manifest = ReadText(Path("track/track.json"));
  const Bytes packet = ReadBytes(Path("track/00001.xsub"));
  Bytes longer = packet;
  longer.push_back(0);
  const std::string sizes = std::to_string(longer.size()) + " bytes, the manifest says " +
                            std::to_string(packet.size()) + "\n";
  const struct {
    const char* name;
    const char* file;
    std::optional<Bytes> bytes;  // none: removed
    std::string exportLine;      // the one line on stderr, or its start when it ends in a space
    std::string infoLine;        // empty: info lists the packet's problems instead
  } cases[] = {
      {"no manifest", "track.json", std::nullopt,
       "xsub: broken: not a track directory: no track.json\n",
       "xsub: broken: not a track directory: no track.json\n"},
      {"a manifest that is not JSON", "track.json", Bytes{'n', 'o', ' ', '{', '\n'},
       "xsub: broken/track.json: not a track manifest: line 1: syntax error while parsing value "
       "- invalid literal\n",
       "xsub: broken/track.json: not a track manifest: line 1: syntax error while parsing value "
       "- invalid literal\n"},
      {"a 0-byte manifest", "track.json", Bytes{},
       "xsub: broken/track.json: not a track manifest: line 1: syntax error while parsing value "
       "- unexpected end of input; expected '[', '{', or a literal\n",
       "xsub: broken/track.json: not a track manifest: line 1: syntax error while parsing value "
       "- unexpected end of input; expected '[', '{', or a literal\n"},
      {"a truncated manifest", "track.json", Bytes(manifest.begin(), manifest.begin() + 100),
       "xsub: broken/track.json: not a track manifest: line 5: syntax error while parsing value "
       "- invalid string: missing closing quote\n",
       "xsub: broken/track.json: not a track manifest: line 5: syntax error while parsing value "
       "- invalid string: missing closing quote\n"},
      {"a missing packet", "00002.xsub", std::nullopt,
       "xsub: broken/track.json: packet 2 (00002.xsub): missing\n", ""},
      {"a packet of the wrong size", "00001.xsub", longer,
       "xsub: broken/track.json: packet 1 (00001.xsub): holds " + sizes, ""},
      {"a packet of zeros", "00001.xsub", Bytes(packet.size(), 0),
       "xsub: broken/track.json: packet 1 (00001.xsub): ", ""},
  };
  for (const auto& c : cases) {
    fs::copy(Path("track"), Path("broken"));
    if (c.bytes) {
      WriteBytes(Path("broken") / c.file, *c.bytes);
    } else {
      fs::remove(Path("broken") / c.file);
    }
    test::ExpectRefusedInOneLine(Xsub({"export", "broken", "-o", "bdn"}), c.exportLine, dir_,
                                 {"film.srt", "track", "broken"}, c.name);
    if (!c.infoLine.empty()) {
      test::ExpectRefusedInOneLine(Xsub({"info", "broken"}), c.infoLine, dir_,
                                   {"film.srt", "track", "broken"}, c.name);
    }
    fs::remove_all(Path("broken"));
  }
}

}  // namespace
}  // namespace xsub::tool::track_commands
