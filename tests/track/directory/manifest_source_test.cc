// What a track's source said beside its pictures, kept in the manifest: the track's language,
// each packet's forced mark and the VideoFormat of a BDN XML source, written only when known,
// read back (older manifests' "bdn" language too), and refused when no conversion wrote it.
#include <gtest/gtest.h>

#include <string>

#include "track/directory/manifest.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

Manifest OnePacket(const std::string& language, const BdnDescription& bdn, bool forced = false) {
  Manifest manifest;
  manifest.frameWidth = 1920;
  manifest.frameHeight = 1080;
  manifest.language = language;
  manifest.bdn = bdn;
  PacketEntry entry;
  entry.file = "00001.xsub";
  entry.startMs = 1;
  entry.endMs = 2;
  entry.geometry = {0, 0, 2, 2};
  entry.byteCount = 60;
  entry.forced = forced;
  manifest.packets.push_back(entry);
  return manifest;
}

TEST(ManifestSource, WritesTheTracksOwnOnlyWhenKnownAndReadsItBack) {
  const struct {
    std::string language;
    BdnDescription bdn;
    const char* written;  // the lines between the frame and the packets
  } cases[] = {
      {"fra", {"1080i"}, "  \"language\": \"fra\",\n  \"bdn\": {\"videoFormat\": \"1080i\"},\n"},
      {"pt-BR", {""}, "  \"language\": \"pt-BR\",\n"},
      {"fr", {""}, "  \"language\": \"fr\",\n"},
      {"", {"1080p"}, "  \"bdn\": {\"videoFormat\": \"1080p\"},\n"},
      {"", {""}, ""},
  };
  for (const auto& c : cases) {
    const std::string json = ManifestJson(OnePacket(c.language, c.bdn));
    const std::string head = "  \"frame\": {\"width\": 1920, \"height\": 1080},\n";
    const std::size_t after = json.find(head) + head.size();
    EXPECT_EQ(json.substr(after, json.find("  \"packets\"") - after), c.written) << json;
    const Manifest back = ParseManifest(json, "m.json");
    EXPECT_EQ(back.language, c.language);
    EXPECT_EQ(back.bdn.videoFormat, c.bdn.videoFormat);
  }
}

TEST(ManifestSource, MarksEveryPacketForcedOrNotAndReadsOlderManifestsAsNotForced) {
  for (const bool forced : {false, true}) {
    const std::string json = ManifestJson(OnePacket("", {}, forced));
    EXPECT_NE(json.find(std::string("\"#000000\"], \"forced\": ") + (forced ? "true}" : "false}")),
              std::string::npos)
        << json;
    EXPECT_EQ(ParseManifest(json, "m.json").packets.at(0).forced, forced);
  }
  const std::string older =
      "{\"frame\": {\"width\": 720, \"height\": 576}, \"packets\": [{\"file\": \"a.xsub\", "
      "\"startMs\": 1, \"endMs\": 2, \"left\": 0, \"top\": 0, \"width\": 2, \"height\": 2, "
      "\"bytes\": 60, \"palette\": [\"#000000\", \"#ffffff\", \"#000000\", \"#808080\"]}]}";
  EXPECT_FALSE(ParseManifest(older, "m.json").packets.at(0).forced);
}

TEST(ManifestSource, TakesTheLanguageOlderManifestsKeptWithTheBdnFormat) {
  const std::string frame = "{\"frame\": {\"width\": 1920, \"height\": 1080},\n";
  const struct {
    const char* name;
    std::string members;
    const char* language;
  } cases[] = {
      {"the older place", "\"bdn\": {\"language\": \"eng\", \"videoFormat\": \"1080i\"}", "eng"},
      {"the track's own first", "\"language\": \"fr\", \"bdn\": {\"language\": \"eng\"}", "fr"},
      {"neither", "\"bdn\": {\"videoFormat\": \"1080i\"}", ""},
  };
  for (const auto& c : cases) {
    const Manifest read = ParseManifest(frame + c.members + ",\n\"packets\": []}", "m.json");
    EXPECT_EQ(read.language, c.language) << c.name;
  }
}

TEST(ManifestSource, RefusesWhatNoConversionWrites) {
  const std::string frame = "{\"frame\": {\"width\": 1920, \"height\": 1080},\n";
  const std::string entry =
      "{\"file\": \"a.xsub\", \"startMs\": 1, \"endMs\": 2, \"left\": 0, \"top\": 0, \"width\": 2, "
      "\"height\": 2, \"bytes\": 60, \"palette\": [\"#000000\", \"#ffffff\", \"#000000\", "
      "\"#808080\"]";
  const struct {
    const char* name;
    std::string members;
    const char* message;
  } cases[] = {
      {"not an object", "\"bdn\": \"eng\"", "m.json: \"bdn\" is not an object"},
      {"markup for a language", "\"language\": \"e\\\"/><x\"",
       "m.json: the track: \"language\" must be a language code such as \"eng\" or \"fr\""},
      {"a language of no letters", "\"language\": \"\"",
       "m.json: the track: \"language\" must be a language code such as \"eng\" or \"fr\""},
      {"a number for a language", "\"language\": 1",
       "m.json: the track: \"language\" must be a string"},
      {"markup in the older place", "\"bdn\": {\"language\": \"e\\\"/><x\"}",
       "m.json: bdn: \"language\" must be a language code such as \"eng\" or \"fr\""},
      {"a format of another frame", "\"bdn\": {\"videoFormat\": \"576i\"}",
       "m.json: bdn: \"videoFormat\" must name the frame's size, as \"1080i\" names 1920 x 1080"},
      {"a format of no frame", "\"bdn\": {\"videoFormat\": \"4k\"}",
       "m.json: bdn: \"videoFormat\" must name the frame's size, as \"1080i\" names 1920 x 1080"},
  };
  for (const auto& c : cases) {
    try {
      ParseManifest(frame + c.members + ",\n\"packets\": []}", "m.json");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
  for (const char* forced : {"1", "\"true\"", "null"}) {
    try {
      ParseManifest(frame + "\"packets\": [" + entry + ", \"forced\": " + forced + "}]}", "m.json");
      ADD_FAILURE() << forced << ": no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), "m.json: packet 1: \"forced\" must be true or false") << forced;
    }
  }
}

}  // namespace
}  // namespace xsub::track
