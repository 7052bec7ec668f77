// track.json read and written: what the reader takes and refuses, what a written manifest holds
// against docs/track-json.md, which documents it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "track/directory/manifest.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

Manifest TwoPackets() {
  Manifest manifest;
  manifest.frameWidth = 1920;
  manifest.frameHeight = 1080;
  PacketEntry first;
  first.file = "00001.xsub";
  first.startMs = 1000;
  first.endMs = 2000;
  first.geometry = {10, 20, 30, 40};
  first.byteCount = 99;
  first.palette = {{{0, 0, 255}, {11, 11, 10}, {255, 255, 255}, {128, 128, 128}}};
  PacketEntry second = first;
  second.file = "00002.xsub";
  second.startMs = 3723004;
  second.endMs = 3725500;
  second.forced = true;
  manifest.packets = {first, second};
  manifest.language = "fr";
  return manifest;
}

bool operator==(const PacketEntry& a, const PacketEntry& b) {
  return a.file == b.file && a.startMs == b.startMs && a.endMs == b.endMs &&
         a.geometry.left == b.geometry.left && a.geometry.top == b.geometry.top &&
         a.geometry.width == b.geometry.width && a.geometry.height == b.geometry.height &&
         a.byteCount == b.byteCount && a.palette == b.palette && a.forced == b.forced;
}

TEST(TrackManifest, ReadsBackWhatItWrites) {
  const Manifest written = TwoPackets();
  const std::string json = ManifestJson(written);
  EXPECT_NE(json.find("\"start\": \"01:02:03.004\", \"end\": \"01:02:05.500\""), std::string::npos);
  EXPECT_NE(json.find("\"palette\": [\"#0000ff\", \"#0b0b0a\", \"#ffffff\", \"#808080\"]"),
            std::string::npos);
  EXPECT_EQ(
      json.rfind("{\n  \"version\": 1,\n  \"frame\": {\"width\": 1920, \"height\": 1080},\n", 0),
      0u);
  const Manifest read = ParseManifest(json, "track.json");
  EXPECT_EQ(read.frameWidth, 1920);
  EXPECT_EQ(read.frameHeight, 1080);
  EXPECT_EQ(read.language, "fr");
  ASSERT_EQ(read.packets.size(), 2u);
  EXPECT_TRUE(read.packets[0] == written.packets[0]);
  EXPECT_TRUE(read.packets[1] == written.packets[1]);
}

// A manifest of one entry whose file member is given as name (JSON text, quotes included), with
// extra text before the closing brace of the whole.
std::string OneEntry(const std::string& name, const std::string& extra = "") {
  return "{\"frame\": {\"width\": 720, \"height\": 576}, \"packets\": [{\"file\": " + name +
         ", \"startMs\": 1, \"endMs\": 2, \"left\": 0, \"top\": 0, \"width\": 2, \"height\": 2, "
         "\"bytes\": 60, \"palette\": [\"#000000\", \"#FFFFFF\", \"#000000\", \"#808080\"]}]" +
         extra + "}";
}

// The same entry, its file "00001.xsub", with change inside it (a member given again wins).
std::string ChangedEntry(const std::string& change) {
  return "{\"frame\": {\"width\": 720, \"height\": 576},\n\"packets\": [{\"file\": "
         "\"00001.xsub\", \"startMs\": 1, \"endMs\": 2, \"left\": 0, \"top\": 0, \"width\": 2, "
         "\"height\": 2, \"bytes\": 60, \"palette\": [\"#000000\", \"#ffffff\", \"#000000\", "
         "\"#808080\"]" +
         change + "}]}";
}

TEST(TrackManifest, TakesNamesAsUtf8) {
  // An escaped surrogate pair is one character, U+1F3AC, in four bytes of UTF-8.
  const Manifest read = ParseManifest(OneEntry("\"caf\\u00e9 \\ud83c\\udfac.xsub\""), "m.json");
  ASSERT_EQ(read.packets.size(), 1u);
  EXPECT_EQ(read.packets[0].file, "caf\xC3\xA9 \xF0\x9F\x8E\xAC.xsub");
  EXPECT_EQ(read.packets[0].palette[1], (Color{255, 255, 255}));
}

// Every refusal of the reader, in one line naming the manifest and, where there is one, the
// packet entry.
TEST(TrackManifest, RefusesWhatItCannotReadInOneLine) {
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"not JSON", "garbage",
       "m.json: not a track manifest: line 1: syntax error while parsing value - invalid literal"},
      {"cut off", ChangedEntry("").substr(0, 60),
       "m.json: not a track manifest: line 2: syntax error while parsing object separator - "
       "unexpected end of input; expected ':'"},
      {"no frame", "{\"packets\": []}", "m.json: not a track manifest: no \"frame\" object"},
      {"a list, not an object", std::string(100, '[') + std::string(100, ']'),
       "m.json: not a track manifest: not an object"},
      {"too deep", "{\"a\": " + std::string(100, '[') + std::string(100, ']') + "}",
       "m.json: not a track manifest: nested deeper than 32"},
      {"a later version", OneEntry("\"a.xsub\"", ", \"version\": 2"),
       "m.json: not a track manifest of version 1: \"version\" is 2"},
      {"the packets given again, not as a list", OneEntry("\"a.xsub\"", ", \"packets\": 0"),
       "m.json: not a track manifest: no \"packets\" list"},
      {"a path for a file", ChangedEntry(", \"file\": \"../x\""),
       "m.json: packet 1: \"../x\" is not a file name in the directory"},
      {"a NUL in a name", OneEntry("\"00001.xsub\\u0000zz\""),
       "m.json: packet 1: \"00001.xsub\\u0000zz\" holds a control character"},
      {"a line break in a name", OneEntry("\"a\\nb.xsub\""),
       "m.json: packet 1: \"a\\u000Ab.xsub\" holds a control character"},
      {"a lone surrogate", OneEntry("\"\\ud83c.xsub\""),
       "m.json: not a track manifest: line 1: syntax error while parsing value - invalid string: "
       "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {"bytes that are not UTF-8", OneEntry("\"\xC3(.xsub\""),
       "m.json: not a track manifest: line 1: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte"},
      {"a negative time", ChangedEntry(", \"startMs\": -1"),
       "m.json: packet 1: \"startMs\" must be a whole number from 0 to 359999999"},
      {"a bad colour",
       ChangedEntry(", \"palette\": [\"#000000\", \"#fff\", \"#000000\", \"#000000\"]"),
       "m.json: packet 1: palette entry 1 is not \"#rrggbb\""},
  };
  for (const auto& c : cases) {
    try {
      ParseManifest(c.text, "m.json");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
}

TEST(TrackManifest, TakesTheLastOfAMemberGivenTwice) {
  const Manifest read = ParseManifest(
      OneEntry("\"a.xsub\"", ", \"packets\": [], \"frame\": {\"width\": 7, \"height\": 5}"),
      "m.json");
  EXPECT_EQ(read.frameWidth, 7);
  EXPECT_TRUE(read.packets.empty());
}

TEST(TrackManifest, KeepsNoMoreThanAnHonestManifestNeeds) {
  std::string many = "{\"frame\": {\"width\": 720, \"height\": 576}, \"packets\": [], \"x\": [";
  for (int i = 0; i < 5000; ++i) many += "0,";
  many += "0]}";
  try {
    ParseManifest(many, "m.json");
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_STREQ(error.what(),
                 "m.json: not a track manifest: more than 4096 values in one packet entry or "
                 "outside them");
  }
  // Values the reader turns into entries as it goes are not kept: many entries cost their own.
  std::string entries = "{\"frame\": {\"width\": 720, \"height\": 576}, \"packets\": [";
  for (int i = 0; i < 5000; ++i) {
    entries += std::string(i == 0 ? "" : ",") +
               "{\"file\": \"a.xsub\", \"startMs\": 1, \"endMs\": 2, \"left\": 0, \"top\": 0, "
               "\"width\": 2, \"height\": 2, \"bytes\": 60, \"palette\": [\"#000000\", "
               "\"#ffffff\", \"#000000\", \"#808080\"]}";
  }
  EXPECT_EQ(ParseManifest(entries + "]}", "m.json").packets.size(), 5000u);
}

// The members of the document's table, by their path ("packets[].file"), with their type.
std::map<std::string, std::string> DocumentedMembers() {
  std::ifstream file(XSUB_TRACK_JSON_DOCUMENT);
  std::map<std::string, std::string> members;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const std::size_t nameEnd = line.find('`', 3);
    const std::size_t typeStart = line.find("| ", nameEnd) + 2;
    const std::size_t typeEnd = line.find(" |", typeStart);
    members[line.substr(3, nameEnd - 3)] = line.substr(typeStart, typeEnd - typeStart);
  }
  return members;
}

std::string TypeOf(const nlohmann::json& value) {
  if (value.is_number_integer()) return "integer";
  if (value.is_string()) return "string";
  if (value.is_array()) return "array";
  if (value.is_object()) return "object";
  return value.type_name();
}

void CollectMembers(const nlohmann::json& object, const std::string& prefix,
                    std::map<std::string, std::string>& members) {
  for (const auto& [name, value] : object.items()) {
    const std::string path = prefix + name;
    members[path] = TypeOf(value);
    if (value.is_object()) CollectMembers(value, path + ".", members);
    if (value.is_array() && !value.empty() && value[0].is_object()) {
      for (const nlohmann::json& item : value) CollectMembers(item, path + "[].", members);
    }
  }
}

TEST(TrackManifest, WritesEveryMemberTheDocumentListsAndNoOther) {
  const std::map<std::string, std::string> documented = DocumentedMembers();
  ASSERT_GT(documented.size(), 10u) << "the table of " << XSUB_TRACK_JSON_DOCUMENT;
  std::map<std::string, std::string> written;
  CollectMembers(nlohmann::json::parse(ManifestJson(TwoPackets())), "", written);
  for (const auto& [path, type] : written) {
    const auto found = documented.find(path);
    ASSERT_NE(found, documented.end()) << path << " is written but not documented";
    EXPECT_EQ(found->second.substr(0, type.size()), type) << path;
  }
  // An optional member ("string, optional") is one that some manifests leave out.
  for (const auto& [path, type] : documented) {
    if (type.find("optional") != std::string::npos) continue;
    EXPECT_EQ(written.count(path), 1u) << path << " is documented but not written";
  }
}

}  // namespace
}  // namespace xsub::track
