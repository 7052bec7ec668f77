#include "track/directory/manifest.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "xsub/track/manifest.hpp"

namespace xsub::track {

std::string TimeText(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

std::string ColorText(const Color& color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color[0], color[1], color[2]);
  return text;
}

std::string ManifestString(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// "bdn": {"language": "eng", "videoFormat": "1080i"}, each member only when known, the whole
// only for a track converted from BDN XML.
std::string BdnDescriptionJson(const BdnDescription& bdn) {
  if (bdn.language.empty() && bdn.videoFormat.empty()) return "";
  std::string members;
  if (!bdn.language.empty()) members += "\"language\": " + ManifestString(bdn.language);
  if (!bdn.videoFormat.empty()) {
    members += (members.empty() ? "" : ", ") + std::string("\"videoFormat\": ") +
               ManifestString(bdn.videoFormat);
  }
  return "  \"bdn\": {" + members + "},\n";
}

}  // namespace

// One packet a line, so that a manifest reads and compares line by line; the values are
// spelled by the JSON library.
std::string ManifestJson(const Manifest& manifest) {
  std::string json = "{\n  \"version\": " + std::to_string(kManifestVersion) +
                     ",\n  \"frame\": {\"width\": " + std::to_string(manifest.frameWidth) +
                     ", \"height\": " + std::to_string(manifest.frameHeight) + "},\n" +
                     BdnDescriptionJson(manifest.bdn) + "  \"packets\": [";
  for (std::size_t i = 0; i < manifest.packets.size(); ++i) {
    const PacketEntry& entry = manifest.packets[i];
    json += i == 0 ? "\n" : ",\n";
    json += "    {\"file\": " + ManifestString(entry.file) +
            ", \"startMs\": " + std::to_string(entry.startMs) +
            ", \"endMs\": " + std::to_string(entry.endMs) +
            ", \"start\": " + ManifestString(TimeText(entry.startMs)) +
            ", \"end\": " + ManifestString(TimeText(entry.endMs)) +
            ", \"left\": " + std::to_string(entry.geometry.left) +
            ", \"top\": " + std::to_string(entry.geometry.top) +
            ", \"width\": " + std::to_string(entry.geometry.width) +
            ", \"height\": " + std::to_string(entry.geometry.height) +
            ", \"bytes\": " + std::to_string(entry.byteCount) + ", \"palette\": [";
    for (std::size_t color = 0; color < 4; ++color) {
      json += (color == 0 ? "" : ", ") + ManifestString(ColorText(entry.palette[color]));
    }
    json += "]}";
  }
  json += manifest.packets.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return json;
}

}  // namespace xsub::track
