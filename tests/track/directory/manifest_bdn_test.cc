// The manifest's "bdn" member: the language and VideoFormat of the BDN XML a track was converted
// from, written only when known, read back, and refused when it could not have been written.
#include <gtest/gtest.h>

#include <string>

#include "track/directory/manifest.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

Manifest OnePacket(const BdnDescription& bdn) {
  Manifest manifest;
  manifest.frameWidth = 1920;
  manifest.frameHeight = 1080;
  manifest.bdn = bdn;
  PacketEntry entry;
  entry.file = "00001.xsub";
  entry.startMs = 1;
  entry.endMs = 2;
  entry.geometry = {0, 0, 2, 2};
  entry.byteCount = 60;
  manifest.packets.push_back(entry);
  return manifest;
}

TEST(ManifestBdn, IsWrittenOnlyWhenKnownAndReadBack) {
  const struct {
    BdnDescription bdn;
    const char* written;  // the member's line, or nothing
  } cases[] = {
      {{"eng", "1080i"}, "  \"bdn\": {\"language\": \"eng\", \"videoFormat\": \"1080i\"},\n"},
      {{"pt-BR", ""}, "  \"bdn\": {\"language\": \"pt-BR\"},\n"},
      {{"", "1080p"}, "  \"bdn\": {\"videoFormat\": \"1080p\"},\n"},
      {{"", ""}, nullptr},
  };
  for (const auto& c : cases) {
    const std::string json = ManifestJson(OnePacket(c.bdn));
    if (c.written != nullptr) {
      EXPECT_NE(json.find(c.written), std::string::npos) << json;
    } else {
      EXPECT_EQ(json.find("bdn"), std::string::npos) << json;
    }
    const Manifest back = ParseManifest(json, "m.json");
    EXPECT_EQ(back.bdn.language, c.bdn.language);
    EXPECT_EQ(back.bdn.videoFormat, c.bdn.videoFormat);
  }
}

TEST(ManifestBdn, RefusesWhatNoConversionWrites) {
  const std::string frame = "{\"frame\": {\"width\": 1920, \"height\": 1080},\n";
  const struct {
    const char* name;
    std::string member;
    const char* message;
  } cases[] = {
      {"not an object", "\"bdn\": \"eng\"", "m.json: \"bdn\" is not an object"},
      {"markup for a language", "\"bdn\": {\"language\": \"e\\\"/><x\"}",
       "m.json: bdn: \"language\" must be a language code such as \"eng\""},
      {"a language of no letters", "\"bdn\": {\"language\": \"\"}",
       "m.json: bdn: \"language\" must be a language code such as \"eng\""},
      {"a number for a language", "\"bdn\": {\"language\": 1}",
       "m.json: bdn: \"language\" must be a string"},
      {"a format of another frame", "\"bdn\": {\"videoFormat\": \"576i\"}",
       "m.json: bdn: \"videoFormat\" must name the frame's size, as \"1080i\" names 1920 x 1080"},
      {"a format of no frame", "\"bdn\": {\"videoFormat\": \"4k\"}",
       "m.json: bdn: \"videoFormat\" must name the frame's size, as \"1080i\" names 1920 x 1080"},
  };
  for (const auto& c : cases) {
    try {
      ParseManifest(frame + c.member + ",\n\"packets\": []}", "m.json");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace xsub::track
