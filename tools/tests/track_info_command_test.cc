// xsub info on a track directory, as a user runs it: the summary of a track, and a packet or a
// manifest that disagrees with the frame or with the other.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "track_commands.h"

namespace xsub::tool::track_commands {
namespace {

TEST_F(TrackCommands, SumsUpATrackDirectory) {
  WriteText(Path("film.srt"), kTwoEvents);
  ASSERT_EQ(Xsub({"convert", "film.srt", "-o", "track", "--frame", "1920x1080"}).status, 0);
  const Outcome text = Xsub({"info", "track"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out.rfind("track              track\nframe              1920 x 1080\n"
                           "packets            2, ",
                           0),
            0u)
      << text.out;
  EXPECT_NE(text.out.find("\nshown              0:00:01.000 to 0:00:04.000\n"), std::string::npos);
  EXPECT_NE(text.out.find("\nlargest packet     0000"), std::string::npos);
  EXPECT_NE(text.out.find("\nproblems           none\n"), std::string::npos);

  const Outcome json = Xsub({"info", "track", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"frameWidth\": 1920,\n  \"frameHeight\": 1080,\n  \"packets\": 2,\n"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"startMs\": 1000,\n  \"endMs\": 4000,\n"), std::string::npos);
  EXPECT_NE(json.out.find("\"problems\": [],\n  \"problemsNotListed\": 0\n}\n"), std::string::npos);
  EXPECT_NE(json.out.find("\"forced\": 0,\n  \"language\": null,\n"), std::string::npos);

  const Outcome both = Xsub({"info", "track", "film.srt"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err.rfind("xsub: a track directory is reported on alone", 0), 0u) << both.err;
}

TEST_F(TrackCommands, InfoFindsAPacketThatDisagreesWithTheManifest) {
  WriteText(Path("film.srt"), kTwoEvents);
  ASSERT_EQ(Xsub({"convert", "film.srt", "-o", "track", "--frame", "1920x1080"}).status, 0);
  // The second packet's start, [00:00:03.000-..., made 00:00:03.500: as many bytes as before.
  Bytes packet = ReadBytes(Path("track/00002.xsub"));
  ASSERT_EQ(std::string(packet.begin(), packet.begin() + 14), "[00:00:03.000-");
  packet[10] = '5';
  WriteBytes(Path("track/00002.xsub"), packet);
  const Outcome text = Xsub({"info", "track"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("\nproblems\n  00002.xsub: the packet is shown 00:00:03.500 to "
                          "00:00:04.000, the manifest says 00:00:03.000 to 00:00:04.000\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.err, "xsub: track: 1 problem found, listed above\n");
  const Outcome json = Xsub({"info", "track", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.out.find("{\"file\": \"00002.xsub\", \"message\": \"the packet is shown"),
            std::string::npos)
      << json.out;

  // A packet cut short no longer has the byte count the manifest gives.
  packet.resize(packet.size() - 1);
  WriteBytes(Path("track/00002.xsub"), packet);
  const Outcome cut = Xsub({"info", "track"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.out.find("\nproblems\n  00002.xsub: holds "), std::string::npos) << cut.out;
  EXPECT_EQ(cut.err, "xsub: track: 1 problem found, listed above\n");
}

TEST_F(TrackCommands, InfoFindsAManifestThatPlacesAPictureOutsideTheFrame) {
  WriteText(Path("film.srt"), kTwoEvents);
  ASSERT_EQ(Xsub({"convert", "film.srt", "-o", "track", "--frame", "1920x1080"}).status, 0);
  std::string manifest = ReadText(Path("track/track.json"));
  const std::size_t left = manifest.find("\"left\": ");
  ASSERT_NE(left, std::string::npos);
  const std::size_t end = manifest.find(',', left);
  const std::string was = manifest.substr(left + 8, end - left - 8);
  manifest.replace(left + 8, end - left - 8, "1900");
  WriteText(Path("track/track.json"), manifest);
  const Outcome run = Xsub({"info", "track"});
  EXPECT_EQ(run.status, 1);
  const std::size_t problems = run.out.find("\nproblems\n");
  ASSERT_NE(problems, std::string::npos) << run.out;
  const std::string listed = run.out.substr(problems);
  EXPECT_NE(listed.find("  00001.xsub: the picture, "), std::string::npos) << listed;
  EXPECT_NE(listed.find(" at 1900,"), std::string::npos) << listed;
  EXPECT_NE(listed.find(", reaches outside the frame\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("  00001.xsub: the packet's picture is "), std::string::npos) << listed;
  EXPECT_NE(listed.find(" at " + was + ","), std::string::npos) << listed;
  EXPECT_EQ(run.err, "xsub: track: 2 problems found, listed above\n");
}

}  // namespace
}  // namespace xsub::tool::track_commands
