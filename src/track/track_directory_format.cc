#include "track/track_directory_format.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "track/bdn_video_format.h"
#include "track/bdn_xml_reader.h"
#include "track/json_value.h"

namespace xsub::track {
namespace {

std::string ColorText(const Color& color) {
  // Exactly '#', six digits and the terminator.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color[0], color[1], color[2]);
  return text;
}

// Being noreturn is part of how the callers work: they use a pointer or optional right after the
// check that calls this, with no return in between.
[[noreturn]] void Fail(const std::string& file, const std::string& what) {
  throw TrackError({{file}, what});
}

// Low and high are both allowed. A missing member, another kind, a fraction or a value out of
// range all give the same message, with where naming the object that holds it.
int64_t Integer(const JsonValue& object, const char* name, int64_t low, int64_t high,
                const std::string& file, const std::string& where) {
  const JsonValue* value = object.Member(name);
  if (value == nullptr || value->kind != JsonValue::Kind::kNumber ||
      value->number != std::floor(value->number) || value->number < static_cast<double>(low) ||
      value->number > static_cast<double>(high)) {
    Fail(file, where + ": \"" + name + "\" must be a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high));
  }
  // The range check has to come before this cast, because converting a floating-point value that
  // does not fit the integer type is undefined.
  return static_cast<int64_t>(value->number);
}

std::string Text(const JsonValue& object, const char* name, const std::string& file,
                 const std::string& where) {
  const JsonValue* value = object.Member(name);
  if (value == nullptr || value->kind != JsonValue::Kind::kString) {
    Fail(file, where + ": \"" + name + "\" must be a string");
  }
  return value->text;
}

std::optional<Color> ParseColor(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::kString || value.text.size() != 7 || value.text[0] != '#') {
    return std::nullopt;
  }
  Color color{};
  for (std::size_t i = 0; i < 3; ++i) {
    unsigned parsed = 0;
    char extra = 0;
    // The pairs start at offsets 1, 3 and 5, so "#80ff00" is read as "80", "ff" and "00". The size
    // check above guarantees that all three exist.
    const std::string pair = value.text.substr(1 + 2 * i, 2);
    if (std::sscanf(pair.c_str(), "%2x%c", &parsed, &extra) != 1) return std::nullopt;
    color[i] = static_cast<uint8_t>(parsed);
  }
  return color;
}

// Packets are read from the directory itself, never from a path the manifest could point
// elsewhere with.
bool IsPlainFileName(const std::string& name) {
  // "." and ".." contain no separator, so the search alone would let them through.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

// The index counts from 0, but messages count packets from 1. The "start" and "end" texts that
// ManifestJson writes are for human readers and are not read back; only the millisecond members
// count.
PacketEntry ParseEntry(const JsonValue& value, std::size_t index, const std::string& file) {
  const std::string where = "packet " + std::to_string(index + 1);
  if (value.kind != JsonValue::Kind::kObject) Fail(file, where + " is not an object");
  PacketEntry entry;
  entry.file = Text(value, "file", file, where);
  if (!IsPlainFileName(entry.file)) {
    Fail(file, where + ": \"" + entry.file + "\" is not a file name in the directory");
  }
  entry.startMs = static_cast<uint32_t>(Integer(value, "startMs", 0, kMaxTimeMs, file, where));
  entry.endMs = static_cast<uint32_t>(Integer(value, "endMs", 0, kMaxTimeMs, file, where));
  // Left and top may be negative, unlike width and height, which start at 0.
  entry.geometry.left = static_cast<int32_t>(Integer(value, "left", -32768, 65535, file, where));
  entry.geometry.top = static_cast<int32_t>(Integer(value, "top", -32768, 65535, file, where));
  entry.geometry.width = static_cast<int32_t>(Integer(value, "width", 0, 65535, file, where));
  entry.geometry.height = static_cast<int32_t>(Integer(value, "height", 0, 65535, file, where));
  // The upper limit is the largest int32_t, 2147483647, although the field itself is 64 bits wide.
  entry.byteCount = static_cast<uint64_t>(
      Integer(value, "bytes", 0, std::numeric_limits<int32_t>::max(), file, where));
  const JsonValue* palette = value.Member("palette");
  if (palette == nullptr || palette->kind != JsonValue::Kind::kArray ||
      palette->items.size() != 4) {
    Fail(file, where + ": \"palette\" must list 4 colours");
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<Color> color = ParseColor(palette->items[i]);
    // Palette entries are numbered from 0 in this message, unlike packets.
    if (!color) Fail(file, where + ": palette entry " + std::to_string(i) + " is not \"#rrggbb\"");
    entry.palette[i] = *color;
  }
  return entry;
}

// "bdn": {"language": "eng", "videoFormat": "1080i"}, both optional, from a BDN XML source.
BdnDescription ParseBdnDescription(const JsonValue& root, const Manifest& manifest,
                                   const std::string& file) {
  BdnDescription bdn;
  const JsonValue* value = root.Member("bdn");
  if (value == nullptr) return bdn;
  if (value->kind != JsonValue::Kind::kObject) Fail(file, "\"bdn\" is not an object");
  if (value->Member("language") != nullptr) {
    bdn.language = Text(*value, "language", file, "bdn");
    if (!IsLanguageCode(bdn.language)) {
      Fail(file, "bdn: \"language\" must be a language code such as \"eng\"");
    }
  }
  if (value->Member("videoFormat") != nullptr) {
    bdn.videoFormat = Text(*value, "videoFormat", file, "bdn");
    const std::optional<FrameSize> size = FrameSizeOfVideoFormat(bdn.videoFormat);
    if (!size || size->width != manifest.frameWidth || size->height != manifest.frameHeight) {
      Fail(file, "bdn: \"videoFormat\" must name the frame's size, as \"1080i\" names 1920 x 1080");
    }
  }
  return bdn;
}

std::string BdnDescriptionJson(const BdnDescription& bdn) {
  if (bdn.language.empty() && bdn.videoFormat.empty()) return "";
  std::string members;
  if (!bdn.language.empty()) members += "\"language\": " + JsonQuote(bdn.language);
  if (!bdn.videoFormat.empty()) {
    members += (members.empty() ? "" : ", ") + std::string("\"videoFormat\": ") +
               JsonQuote(bdn.videoFormat);
  }
  return "  \"bdn\": {" + members + "},\n";
}

}  // namespace

std::string TimeText(uint32_t ms) {
  char text[32];
  // 3723004 gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms: "01:02:03.004".
  // Hours are not wrapped and take a third digit from 100 on.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

std::string ManifestJson(const Manifest& manifest) {
  std::string json = "{\n  \"frame\": {\"width\": " + std::to_string(manifest.frameWidth) +
                     ", \"height\": " + std::to_string(manifest.frameHeight) + "},\n" +
                     BdnDescriptionJson(manifest.bdn) + "  \"packets\": [";
  for (std::size_t i = 0; i < manifest.packets.size(); ++i) {
    const PacketEntry& entry = manifest.packets[i];
    json += i == 0 ? "\n" : ",\n";
    json += "    {\"file\": " + JsonQuote(entry.file) +
            ", \"startMs\": " + std::to_string(entry.startMs) +
            ", \"endMs\": " + std::to_string(entry.endMs) + ", \"start\": \"" +
            TimeText(entry.startMs) + "\", \"end\": \"" + TimeText(entry.endMs) +
            "\", \"left\": " + std::to_string(entry.geometry.left) +
            ", \"top\": " + std::to_string(entry.geometry.top) +
            ", \"width\": " + std::to_string(entry.geometry.width) +
            ", \"height\": " + std::to_string(entry.geometry.height) +
            ", \"bytes\": " + std::to_string(entry.byteCount) + ", \"palette\": [";
    for (std::size_t color = 0; color < 4; ++color) {
      json += (color == 0 ? "\"" : ", \"") + ColorText(entry.palette[color]) + "\"";
    }
    json += "]}";
  }
  json += manifest.packets.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return json;
}

Manifest ParseManifest(std::string_view text, const std::string& file) {
  const JsonParseResult parsed = ParseJson(text);
  if (!parsed.value) Fail(file, "not a track manifest: " + parsed.error);
  const JsonValue& root = *parsed.value;
  if (root.kind != JsonValue::Kind::kObject) Fail(file, "not a track manifest: not an object");
  const JsonValue* frame = root.Member("frame");
  if (frame == nullptr || frame->kind != JsonValue::Kind::kObject) {
    Fail(file, "not a track manifest: no \"frame\" object");
  }
  Manifest manifest;
  manifest.frameWidth = static_cast<int32_t>(Integer(*frame, "width", 1, 65535, file, "frame"));
  manifest.frameHeight = static_cast<int32_t>(Integer(*frame, "height", 1, 65535, file, "frame"));
  manifest.bdn = ParseBdnDescription(root, manifest, file);
  const JsonValue* packets = root.Member("packets");
  if (packets == nullptr || packets->kind != JsonValue::Kind::kArray) {
    Fail(file, "not a track manifest: no \"packets\" list");
  }
  for (std::size_t i = 0; i < packets->items.size(); ++i) {
    manifest.packets.push_back(ParseEntry(packets->items[i], i, file));
  }
  return manifest;
}

}  // namespace xsub::track
