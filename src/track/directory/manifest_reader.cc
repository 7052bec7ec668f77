// track.json back into a Manifest, through the JSON library's event interface rather than its
// tree: a manifest comes from anywhere, and a tree of every value it holds would cost many times
// its size. Each packet entry is turned into a PacketEntry as soon as it closes and dropped;
// what else is kept at a time is bounded, as is the nesting and the count of entries.
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/color.h"
#include "track/base/language.h"
#include "track/base/video_format.h"
#include "track/directory/manifest.h"

namespace xsub::track {
namespace {

using Json = nlohmann::json;

// Deep nesting serves no manifest.
constexpr std::size_t kMaxDepth = 32;
// Values kept outside the packet entries, and within one entry: a manifest's own hold a few
// dozen.
constexpr std::size_t kMaxKeptValues = 4096;

[[noreturn]] void Fail(const std::string& file, const std::string& what) {
  throw TrackError({{file}, what});
}

int64_t Integer(const Json& object, const char* name, int64_t low, int64_t high,
                const std::string& file, const std::string& where) {
  const auto found = object.find(name);
  const bool whole = found != object.end() && found->is_number() &&
                     (found->is_number_integer() || found->is_number_unsigned() ||
                      found->get<double>() == std::floor(found->get<double>()));
  const double value = whole ? found->get<double>() : 0;
  if (!whole || value < static_cast<double>(low) || value > static_cast<double>(high)) {
    Fail(file, where + ": \"" + name + "\" must be a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high));
  }
  return static_cast<int64_t>(value);
}

std::string Text(const Json& object, const char* name, const std::string& file,
                 const std::string& where) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) {
    Fail(file, where + ": \"" + name + "\" must be a string");
  }
  return found->get<std::string>();
}

// "#rrggbb", as written; the upper-case digits of older manifests are read too.
std::optional<Color> ParseColor(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty() || text[0] != '#') return std::nullopt;
  return common::ParseRrggbb(text);
}

// Packets are read from the directory itself, never from a path the manifest could point
// elsewhere with, nor by a name that a C string would cut short.
std::string FileNameFault(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "is not a file name";
  if (name.find_first_of("/\\") != std::string::npos) return "is not a file name in the directory";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "holds a control character";
  }
  return {};
}

PacketEntry ParseEntry(const Json& value, std::size_t index, const std::string& file) {
  const std::string where = "packet " + std::to_string(index + 1);
  if (!value.is_object()) Fail(file, where + " is not an object");
  PacketEntry entry;
  entry.file = Text(value, "file", file, where);
  if (const std::string fault = FileNameFault(entry.file); !fault.empty()) {
    Fail(file, where + ": " + ManifestString(entry.file) + " " + fault);
  }
  entry.startMs = static_cast<uint32_t>(Integer(value, "startMs", 0, kMaxTimeMs, file, where));
  entry.endMs = static_cast<uint32_t>(Integer(value, "endMs", 0, kMaxTimeMs, file, where));
  entry.geometry.left = static_cast<int32_t>(Integer(value, "left", -32768, 65535, file, where));
  entry.geometry.top = static_cast<int32_t>(Integer(value, "top", -32768, 65535, file, where));
  entry.geometry.width = static_cast<int32_t>(Integer(value, "width", 0, 65535, file, where));
  entry.geometry.height = static_cast<int32_t>(Integer(value, "height", 0, 65535, file, where));
  entry.byteCount = static_cast<uint64_t>(
      Integer(value, "bytes", 0, std::numeric_limits<int32_t>::max(), file, where));
  const auto palette = value.find("palette");
  if (palette == value.end() || !palette->is_array() || palette->size() != 4) {
    Fail(file, where + ": \"palette\" must list 4 colours");
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<Color> color = ParseColor((*palette)[i]);
    if (!color) Fail(file, where + ": palette entry " + std::to_string(i) + " is not \"#rrggbb\"");
    entry.palette[i] = *color;
  }
  // Older manifests have no "forced": none of their packets was marked.
  if (const auto forced = value.find("forced"); forced != value.end()) {
    if (!forced->is_boolean()) Fail(file, where + ": \"forced\" must be true or false");
    entry.forced = forced->get<bool>();
  }
  return entry;
}

std::string LanguageOf(const Json& object, const std::string& file, const std::string& where) {
  std::string language = Text(object, "language", file, where);
  if (!IsLanguageCode(language)) {
    Fail(file, where + ": \"language\" must be a language code such as \"eng\" or \"fr\"");
  }
  return language;
}

// "language": "fr", optional. Manifests written before it kept a BDN XML source's own as
// "bdn": {"language": "eng"}, which is read as the same when the track names none.
std::string ParseLanguage(const Json& root, const std::string& file) {
  if (root.contains("language")) return LanguageOf(root, file, "the track");
  const auto bdn = root.find("bdn");
  if (bdn == root.end() || !bdn->is_object() || !bdn->contains("language")) return {};
  return LanguageOf(*bdn, file, "bdn");
}

// "bdn": {"videoFormat": "1080i"}, optional, from a BDN XML source; held to what a conversion
// writes, since an export puts it into its index.
BdnDescription ParseBdnDescription(const Json& root, const Manifest& manifest,
                                   const std::string& file) {
  BdnDescription bdn;
  const auto value = root.find("bdn");
  if (value == root.end()) return bdn;
  if (!value->is_object()) Fail(file, "\"bdn\" is not an object");
  if (value->contains("videoFormat")) {
    bdn.videoFormat = Text(*value, "videoFormat", file, "bdn");
    const std::optional<FrameSize> size = FrameSizeOfVideoFormat(bdn.videoFormat);
    if (!size || size->width != manifest.frameWidth || size->height != manifest.frameHeight) {
      Fail(file, "bdn: \"videoFormat\" must name the frame's size, as \"1080i\" names 1920 x 1080");
    }
  }
  return bdn;
}

std::string LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
  return "line " + std::to_string(line);
}

// The library's reason without its own prefix and position, nor the bytes it last read, which
// may be anything.
std::string ReasonOf(const std::string& what) {
  std::size_t begin = what.find("column ");
  begin = begin == std::string::npos ? 0 : what.find(": ", begin);
  begin = begin == std::string::npos ? 0 : begin + 2;
  const std::size_t end = what.find("; last read", begin);
  return what.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Builds the values of the manifest one open container at a time. Containers are kept on a
// stack with the name they will have in their parent; a closed packet entry goes to
// ParseEntry instead of its list.
class ManifestEvents final : public nlohmann::json_sax<Json> {
 public:
  ManifestEvents(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  Manifest Finish() {
    if (!root_.is_object()) Fail(file_, "not a track manifest: not an object");
    if (const auto version = root_.find("version"); version != root_.end()) {
      if (!version->is_number_unsigned() || version->get<uint64_t>() != kManifestVersion) {
        Fail(file_, "not a track manifest of version " + std::to_string(kManifestVersion) +
                        ": \"version\" is " + version->dump());
      }
    }
    const auto frame = root_.find("frame");
    if (frame == root_.end() || !frame->is_object()) {
      Fail(file_, "not a track manifest: no \"frame\" object");
    }
    manifest_.frameWidth = static_cast<int32_t>(Integer(*frame, "width", 1, 65535, file_, "frame"));
    manifest_.frameHeight =
        static_cast<int32_t>(Integer(*frame, "height", 1, 65535, file_, "frame"));
    manifest_.bdn = ParseBdnDescription(root_, manifest_, file_);
    manifest_.language = ParseLanguage(root_, file_);
    if (!sawPacketList_) Fail(file_, "not a track manifest: no \"packets\" list");
    return std::move(manifest_);
  }

  bool null() override { return Add(Json(nullptr)); }
  bool boolean(bool value) override { return Add(Json(value)); }
  bool number_integer(number_integer_t value) override { return Add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Add(Json(value)); }
  bool string(string_t& value) override { return Add(Json(std::move(value))); }
  bool binary(binary_t&) override { return Add(Json(nullptr)); }
  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  // Of a name given twice, the last counts, as most readers of JSON take it.
  bool key(string_t& name) override {
    open_.back().key = std::move(name);
    if (open_.size() == 1 && open_.back().key == "packets") manifest_.packets.clear();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    Fail(file_, "not a track manifest: " + LineOf(text_, position > 0 ? position - 1 : 0) + ": " +
                    ReasonOf(error.what()));
  }

 private:
  struct OpenValue {
    Json value;
    std::string name;  // in the parent object
    std::string key;   // of the member being read, when value is an object
  };

  bool InPacketList() const {
    return open_.size() == 2 && open_[1].name == "packets" && open_[1].value.is_array();
  }

  void Keep() {
    if (++kept_ > kMaxKeptValues) {
      Fail(file_, "not a track manifest: more than " + std::to_string(kMaxKeptValues) +
                      " values in one packet entry or outside them");
    }
  }

  bool Open(Json container) {
    if (open_.empty() && !container.is_object()) {
      Fail(file_, "not a track manifest: not an object");
    }
    if (open_.size() >= kMaxDepth) {
      Fail(file_, "not a track manifest: nested deeper than " + std::to_string(kMaxDepth));
    }
    if (InPacketList()) keptOutsideEntry_ = kept_;
    Keep();
    const std::string name =
        open_.empty() || !open_.back().value.is_object() ? std::string() : open_.back().key;
    open_.push_back({std::move(container), name, {}});
    return true;
  }

  bool Close() {
    OpenValue closed = std::move(open_.back());
    open_.pop_back();
    if (open_.empty()) {
      root_ = std::move(closed.value);
    } else if (InPacketList()) {
      TakeEntry(closed.value);
    } else {
      Store(std::move(closed.value));
    }
    return true;
  }

  void TakeEntry(const Json& value) {
    if (const std::optional<std::string> fault =
            ManifestCapFault(manifest_.packets.size() + 1, 0)) {
      Fail(file_, "not a track manifest: the track " + *fault);
    }
    manifest_.packets.push_back(ParseEntry(value, manifest_.packets.size(), file_));
    kept_ = keptOutsideEntry_;
  }

  bool Add(Json value) {
    if (open_.empty()) Fail(file_, "not a track manifest: not an object");
    if (InPacketList()) {
      TakeEntry(value);  // not an object, so refused there
      return true;
    }
    Keep();
    Store(std::move(value));
    return true;
  }

  void Store(Json value) {
    OpenValue& parent = open_.back();
    if (open_.size() == 1 && parent.key == "packets") {
      sawPacketList_ = value.is_array();  // whose entries were taken already
    }
    if (parent.value.is_object()) {
      parent.value[parent.key] = std::move(value);
    } else {
      parent.value.push_back(std::move(value));
    }
  }

  std::string_view text_;
  const std::string& file_;
  std::vector<OpenValue> open_;
  Json root_;
  Manifest manifest_;
  bool sawPacketList_ = false;
  std::size_t kept_ = 0;
  std::size_t keptOutsideEntry_ = 0;
};

}  // namespace

Manifest ParseManifest(std::string_view text, const std::string& file) {
  ManifestEvents events(text, file);
  nlohmann::json::sax_parse(text.begin(), text.end(), &events);
  return events.Finish();
}

}  // namespace xsub::track
