#include "track/directory/manifest.h"

#include "common/color.h"
#include "common/text.h"
#include "common/time.h"
#include "xsub/track/manifest.hpp"

namespace xsub::track {

std::string TimeText(uint32_t ms) { return common::FormatClock(ms, 2); }

std::string ColorText(const Color& color) {
  return common::FormatRrggbb(color, common::HexCase::kLower, "#");
}

std::string ManifestString(std::string_view text) { return common::JsonString(text); }

WrittenTrack SummaryOf(const Manifest& manifest) {
  WrittenTrack track;
  track.frameWidth = manifest.frameWidth;
  track.frameHeight = manifest.frameHeight;
  track.packets = manifest.packets.size();
  for (const PacketEntry& entry : manifest.packets) track.bytes += entry.byteCount;
  if (!manifest.packets.empty()) {
    track.startMs = manifest.packets.front().startMs;
    track.endMs = manifest.packets.back().endMs;
  }
  return track;
}

namespace {

// "language": "fr", only where the source named one.
std::string LanguageJson(const std::string& language) {
  return language.empty() ? "" : "  \"language\": " + ManifestString(language) + ",\n";
}

// "bdn": {"videoFormat": "1080i"}, only for a track converted from BDN XML that named its frame.
std::string BdnDescriptionJson(const BdnDescription& bdn) {
  if (bdn.videoFormat.empty()) return "";
  return "  \"bdn\": {\"videoFormat\": " + ManifestString(bdn.videoFormat) + "},\n";
}

}  // namespace

std::string ManifestEntryJson(const PacketEntry& entry) {
  std::string json = "    {\"file\": " + ManifestString(entry.file) +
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
  return json += std::string("], \"forced\": ") + (entry.forced ? "true" : "false") + "}";
}

std::optional<std::string> ManifestCapFault(std::size_t packets, uint64_t jsonBytes,
                                            uint64_t maxBytes) {
  if (packets > kMaxManifestPackets) {
    return "holds more than the " + std::to_string(kMaxManifestPackets) +
           " packets a track directory may";
  }
  if (jsonBytes > maxBytes) {
    return std::string("would have a ") + kManifestName + " of " + std::to_string(jsonBytes) +
           " bytes, more than the " + std::to_string(maxBytes) + " a track directory may";
  }
  return std::nullopt;
}

// One packet a line, so that a manifest reads and compares line by line; the values are
// spelled by the one JSON string rule the tool's output shares.
std::string ManifestHead(const Manifest& manifest) {
  return "{\n  \"version\": " + std::to_string(kManifestVersion) +
         ",\n  \"frame\": {\"width\": " + std::to_string(manifest.frameWidth) +
         ", \"height\": " + std::to_string(manifest.frameHeight) + "},\n" +
         LanguageJson(manifest.language) + BdnDescriptionJson(manifest.bdn) + "  \"packets\": [";
}

std::string_view ManifestSeparator(std::size_t index) { return index == 0 ? "\n" : ",\n"; }

std::string_view ManifestTail(std::size_t packetCount) {
  return packetCount == 0 ? "]\n}\n" : "\n  ]\n}\n";
}

// The text is measured before it is written: grown as it goes, a long track's would hold twice
// its size at once.
std::string ManifestJson(const Manifest& manifest) {
  const std::string head = ManifestHead(manifest);
  const std::string_view tail = ManifestTail(manifest.packets.size());
  std::size_t size = head.size() + tail.size();
  for (const PacketEntry& entry : manifest.packets) size += 2 + ManifestEntryJson(entry).size();
  std::string json;
  json.reserve(size);
  json += head;
  for (std::size_t i = 0; i < manifest.packets.size(); ++i) {
    json += ManifestSeparator(i);
    json += ManifestEntryJson(manifest.packets[i]);
  }
  // Returned by name, as "return json += tail" would copy the whole text once more.
  json += tail;
  return json;
}

}  // namespace xsub::track
