// Every kind of input of the library's table through the tool: what xsub info tells of each,
// and each converted: the same packets for
// 1, 3 and 8 jobs, streamed and read whole, and, where every picture maps exactly (no reducer
// takes part), the bytes written out below. They were taken when the readers' three encode
// loops became one pipeline, and held before and after it, but for the two frame rules that
// changed on purpose: a picture at the frame's bottom of an odd height gains its row above
// (here the forced PGS picture and the forced VobSub unit), and a picture that shows nothing
// becomes no packet (the PGS fade's last step).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "track_commands.h"

namespace xsub::tool::track_commands {
namespace {

// FNV-1a over each packet file's name and bytes, in name order; track.json's members have
// their own tests.
uint64_t PacketsHash(const fs::path& directory) {
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
  for (const auto& [name, bytes] : Contents(directory)) {
    if (name == "track.json") continue;
    for (const char c : name) mix(static_cast<uint8_t>(c));
    for (const uint8_t byte : bytes) mix(byte);
  }
  return hash;
}

struct Conversion {
  const char* input;
  std::vector<std::string> options;
  std::size_t packets;
  uint64_t hash;  // 0 where the reducer takes part, whose choices have tests of their own
  // The disc's own indices kept, without the reducer, so a shared palette changes nothing.
  bool ownIndices = false;
};

class TableInputs : public TrackCommands {
 protected:
  void SetUp() override {
    for (const char* name : {"dialogue.srt", "styled.ass", "three_events.xml", "two_pictures.sup",
                             "two_tracks.idx", "two_tracks.sub"}) {
      fs::copy_file(fs::path(XSUB_TRACK_FIXTURES) / name, Path(name));
    }
    // The BDN XML fixture's PNGs: transparent, then white, black and grey, which map exactly.
    const Rgba o{0, 0, 0, 0}, w{255, 255, 255, 255}, b{0, 0, 0, 255}, g{128, 128, 128, 255};
    WritePng("a.png", 4, 2, {o, w, w, o, b, w, w, b});
    WritePng("b.png", 6, 4,
             {w, w, w, w, w, w, b, o, o, o, o, b, b, o, g, g, o, b, w, w, w, w, w, w});
    WritePng("c.png", 2, 2, {w, b, b, w});
    WritePng("d.png", 2, 2, {g, g, g, g});
  }

  // The packets' hash, the same for every job count and whether the track streams into its
  // directory or is read whole first (which a shared palette needs).
  uint64_t Convert(const Conversion& c, std::size_t& packets) {
    std::vector<uint64_t> hashes;
    for (const char* jobs : {"1", "3", "8"}) {
      const std::string out = "out" + std::to_string(runs_++);
      std::vector<std::string> arguments = {"convert", c.input, "-o", out, "--jobs", jobs};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      const Outcome run = Xsub(arguments);
      EXPECT_EQ(run.status, 0) << run.err;
      hashes.push_back(PacketsHash(Path(out)));
      packets = Contents(Path(out)).size() - 1;
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[0], hashes[2]);
    return hashes[0];
  }

  int runs_ = 0;
};

TEST_F(TableInputs, EveryKindOfInputGivesTheSamePacketsForAnyJobCount) {
  const Conversion cases[] = {
      {"two_tracks.idx", {"--track", "1"}, 1, 0xc8ffc13b25df8930ull, true},
      {"two_tracks.idx", {"--forced-only"}, 1, 0x493ea58157345336ull, true},
      {"two_tracks.idx", {}, 3, 0},
      {"two_tracks.idx", {"--language", "fr", "--shared-palette"}, 1, 0},
      {"two_pictures.sup", {"--forced-only"}, 1, 0x7240ca92b1d419ddull, true},
      {"two_pictures.sup", {}, 3, 0},
      {"two_pictures.sup", {"--shared-palette"}, 3, 0},
      {"three_events.xml", {}, 3, 0xa74f7a8ce03d89b0ull},
      {"three_events.xml", {"--shared-palette"}, 3, 0},
      {"dialogue.srt", {"--frame", "1280x720"}, 0, 0},
      {"styled.ass", {"--frame", "1920x1080", "--shared-palette"}, 0, 0},
  };
  for (const Conversion& c : cases) {
    std::string name = c.input;
    for (const std::string& option : c.options) name += " " + option;
    SCOPED_TRACE(name);
    std::size_t packets = 0;
    const uint64_t hash = Convert(c, packets);
    if (c.packets > 0) {
      EXPECT_EQ(packets, c.packets);
    }
    if (c.hash != 0) {
      EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
    }
    // A disc's pictures that keep their own indices keep them in a shared palette too: read
    // whole first, the same packets as streamed.
    if (c.ownIndices) {
      Conversion whole = c;
      whole.options.push_back("--shared-palette");
      EXPECT_EQ(Convert(whole, packets), hash);
    }
  }
}

// A disc picture of an odd height at the frame's bottom gains its row above, so that the track
// that convert writes is one that info and export read; and a fade's last step, which shows
// nothing, becomes no packet, the step before it ending where it begins.
TEST_F(TableInputs, ConvertWritesATrackThatInfoAndExportRead) {
  for (const char* input : {"two_pictures.sup", "two_tracks.idx"}) {
    SCOPED_TRACE(input);
    const std::string track = std::string(input) + ".track";
    const Outcome convert = Xsub({"convert", input, "-o", track, "--forced-only"});
    ASSERT_EQ(convert.status, 0) << convert.err;
    const Outcome info = Xsub({"info", track});
    EXPECT_EQ(info.status, 0) << info.out << info.err;
    const Outcome exported = Xsub({"export", track, "-o", track + ".bdn"});
    EXPECT_EQ(exported.status, 0) << exported.err;
  }
  const Outcome fade = Xsub({"convert", "two_pictures.sup", "-o", "fade"});
  ASSERT_EQ(fade.status, 0) << fade.err;
  EXPECT_NE(fade.out.find("3 packets"), std::string::npos) << fade.out;
  const std::string manifest = ReadText(Path("fade") / "track.json");
  EXPECT_NE(manifest.find("\"startMs\": 2000, \"endMs\": 2500"), std::string::npos) << manifest;
  EXPECT_EQ(manifest.find("\"startMs\": 2500"), std::string::npos) << manifest;
}

struct Summary {
  const char* input;
  const char* says;  // a line of what info prints
};

TEST_F(TableInputs, InfoSumsUpEveryKindOfInput) {
  const Summary cases[] = {
      {"dialogue.srt", "dialogue.srt (SubRip)"},
      {"dialogue.srt", "script             5 intervals, shown 0:00:01.000 to 0:00:08.000"},
      {"styled.ass", "styled.ass (ASS)"},
      {"three_events.xml", "input              three_events.xml (BDN XML)"},
      {"three_events.xml",
       "index (eng)        3 pictures, 1 forced, shown 0:00:01.000 to "
       "0:00:06.200"},
      {"two_pictures.sup", "stream             4 pictures, 1 forced"},
      {"two_tracks.idx", "track 1 (fr)       1 pictures, 0 forced"},
  };
  for (const Summary& c : cases) {
    const Outcome run = Xsub({"info", c.input});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
  const Outcome json = Xsub({"info", "three_events.xml", "--json"});
  EXPECT_NE(json.out.find("\"kind\": \"BDN XML\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"frameWidth\": 1920"), std::string::npos) << json.out;
  // A damaged PNG is what a conversion would stop at.
  WriteText(Path("c.png"), "not a PNG");
  const Outcome damaged = Xsub({"info", "three_events.xml"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.out.find("c.png"), std::string::npos) << damaged.out;
}

}  // namespace
}  // namespace xsub::tool::track_commands
