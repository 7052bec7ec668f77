#include "track/bdn/xml_reader.h"

#include <charconv>
#include <optional>

#include "common/text.h"
#include "common/time.h"
#include "track/base/files.h"
#include "track/base/language.h"
#include "track/base/video_format.h"
#include "track/bdn/xml_tree.h"

namespace xsub::track {
namespace {

// Some 110,000 events of one graphic each: hours more than any film or series holds, and a
// tree of about a hundred megabytes at most.
constexpr std::size_t kMaxIndexNodes = 1000000;

bool IsTrue(std::string_view text) {
  return text == "True" || text == "true" || text == "TRUE" || text == "1";
}

// XML's blanks, line ends among them.
// The blanks XML lets stand around a value.
constexpr std::string_view kXmlBlanks = " \t\r\n";

std::optional<int32_t> ReadInteger(std::string_view text) {
  text = common::Trim(text, kXmlBlanks);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class IndexReader {
 public:
  IndexReader(const std::string& name, const BdnReadOptions& options, Report& report)
      : name_(name), options_(options), report_(report) {}

  BdnIndex Read(const XmlElement& root) {
    if (root.name != "BDN") {
      Throw(root.line, "not a BDN XML index: the root element is <" + root.name + ">, not <BDN>");
    }
    const XmlElement* description = root.Child("Description");
    const XmlElement* format = description ? description->Child("Format") : nullptr;
    if (format == nullptr) Throw(root.line, "no <Description><Format> element");
    ReadFormat(*format);
    ReadLanguage(*description);
    const XmlElement* events = root.Child("Events");
    if (events == nullptr) Throw(root.line, "no <Events> element");
    int32_t number = 0;
    for (const XmlElement& element : events->children) {
      if (element.name != "Event") continue;
      ++number;
      std::optional<BdnEvent> event = ReadEvent(element, number);
      if (event) index_.events.push_back(std::move(*event));
    }
    if (number == 0) Throw(events->line, "the index holds no <Event>");
    return std::move(index_);
  }

 private:
  [[noreturn]] void Throw(int32_t line, const std::string& what) const {
    throw TrackError({{name_, 0, line}, what});
  }

  void ReadFormat(const XmlElement& format) {
    const std::optional<std::string_view> rateText = format.Attribute("FrameRate");
    if (!rateText) Throw(format.line, "<Format> has no FrameRate");
    const std::optional<std::string_view> dropText = format.Attribute("DropFrame");
    const bool dropFrame = dropText && IsTrue(*dropText);
    const std::optional<FrameRate> rate =
        ParseFrameRate(common::Trim(*rateText, kXmlBlanks), dropFrame);
    if (!rate) {
      Throw(format.line, "FrameRate \"" + std::string(*rateText) + "\"" +
                             (dropFrame ? " with DropFrame" : "") +
                             " is none of 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 (drop-frame "
                             "at 29.97 and 59.94 only)");
    }
    index_.rate = *rate;
    const std::string videoFormat(format.Attribute("VideoFormat").value_or(""));
    if (const std::optional<FrameSize> size = FrameSizeOfVideoFormat(videoFormat)) {
      index_.videoFormat = videoFormat;
      index_.frameWidth = size->width;
      index_.frameHeight = size->height;
    } else if (options_.fallbackWidth > 0 && options_.fallbackHeight > 0) {
      index_.frameWidth = options_.fallbackWidth;
      index_.frameHeight = options_.fallbackHeight;
      report_.Note(name_ + ": VideoFormat \"" + videoFormat + "\" names no known frame; using " +
                   std::to_string(index_.frameWidth) + " x " + std::to_string(index_.frameHeight));
    } else {
      Throw(format.line,
            "VideoFormat \"" + videoFormat + "\" names no known frame size; give the frame size");
    }
  }

  void ReadLanguage(const XmlElement& description) {
    const XmlElement* language = description.Child("Language");
    const std::optional<std::string_view> code =
        language ? language->Attribute("Code") : std::nullopt;
    if (!code) return;
    if (IsLanguageCode(common::Trim(*code, kXmlBlanks))) {
      index_.language = std::string(common::Trim(*code, kXmlBlanks));
    } else {
      report_.Note(name_ + ": Language Code \"" + std::string(*code) +
                   "\" is no language code; the track keeps none");
    }
  }

  std::optional<uint32_t> ReadTime(const XmlElement& element, const char* attribute,
                                   const Place& place) {
    const std::optional<std::string_view> text = element.Attribute(attribute);
    if (!text) {
      report_.Fail({place, std::string("<Event> has no ") + attribute});
      return std::nullopt;
    }
    const std::optional<int64_t> frame =
        ParseTimecode(common::Trim(*text, kXmlBlanks), index_.rate);
    if (!frame) {
      report_.Fail({place, std::string(attribute) + " \"" + std::string(*text) +
                               "\" is not a timecode HH:MM:SS:FF at " + FrameRateText(index_.rate) +
                               " frames a second" +
                               (index_.rate.dropFrame ? " (drop-frame)" : "")});
      return std::nullopt;
    }
    const int64_t ms = FrameToMs(*frame, index_.rate);
    if (ms > int64_t{kMaxTimeMs}) {
      report_.Fail({place, std::string(attribute) + " is " + common::kHundredHoursOrMore});
      return std::nullopt;
    }
    return static_cast<uint32_t>(ms);
  }

  std::optional<BdnGraphic> ReadGraphic(const XmlElement& element, const Place& event) {
    const Place place{name_, event.event, element.line};
    BdnGraphic graphic;
    graphic.line = element.line;
    const struct {
      const char* name;
      int32_t* value;
      int32_t low;
    } fields[] = {{"Width", &graphic.width, 1},
                  {"Height", &graphic.height, 1},
                  {"X", &graphic.x, 0},
                  {"Y", &graphic.y, 0}};
    for (const auto& field : fields) {
      const std::optional<std::string_view> text = element.Attribute(field.name);
      const std::optional<int32_t> value = text ? ReadInteger(*text) : std::nullopt;
      if (!value || *value < field.low || *value > 65535) {
        std::string what = std::string("<Graphic> ") + field.name;
        what.append(text ? " \"" + std::string(*text) + "\"" : std::string(" missing"));
        what.append(": a whole number from ").append(std::to_string(field.low));
        report_.Fail({place, what.append(" to 65535 is needed")});
        return std::nullopt;
      }
      *field.value = *value;
    }
    // A graphic that leaves the frame would be shown nowhere, or be cut where the index
    // cannot say; and the frame bounds what composing an event may cost.
    if (int64_t{graphic.x} + graphic.width > index_.frameWidth ||
        int64_t{graphic.y} + graphic.height > index_.frameHeight) {
      report_.Fail({place, "<Graphic> of " + std::to_string(graphic.width) + " x " +
                               std::to_string(graphic.height) + " at (" +
                               std::to_string(graphic.x) + ", " + std::to_string(graphic.y) +
                               ") leaves the frame of " + std::to_string(index_.frameWidth) +
                               " x " + std::to_string(index_.frameHeight)});
      return std::nullopt;
    }
    graphic.file = std::string(common::Trim(element.text, kXmlBlanks));
    if (graphic.file.empty()) {
      report_.Fail({place, "<Graphic> names no PNG file"});
      return std::nullopt;
    }
    // Judged here by its spelling, so that a name that leaves the folder is never opened and
    // nothing is told of what lies outside it.
    if (const std::string fault = ConfinedNameFault(graphic.file); !fault.empty()) {
      report_.Fail({place, "<Graphic> \"" + graphic.file + "\" " + fault});
      return std::nullopt;
    }
    return graphic;
  }

  std::optional<BdnEvent> ReadEvent(const XmlElement& element, int32_t number) {
    BdnEvent event;
    event.place = {name_, number, element.line};
    const std::optional<uint32_t> start = ReadTime(element, "InTC", event.place);
    if (!start) return std::nullopt;
    const std::optional<uint32_t> end = ReadTime(element, "OutTC", event.place);
    if (!end) return std::nullopt;
    if (*end < *start) {
      report_.Fail({event.place, "OutTC comes before InTC"});
      return std::nullopt;
    }
    event.startMs = *start;
    event.endMs = *end;
    event.forced = IsTrue(element.Attribute("Forced").value_or(""));
    for (const XmlElement& child : element.children) {
      if (child.name != "Graphic") continue;
      std::optional<BdnGraphic> graphic = ReadGraphic(child, event.place);
      if (!graphic) return std::nullopt;
      event.graphics.push_back(std::move(*graphic));
    }
    if (event.graphics.empty()) {
      report_.Fail({event.place, "<Event> holds no <Graphic>"});
      return std::nullopt;
    }
    return event;
  }

  const std::string& name_;
  const BdnReadOptions& options_;
  Report& report_;
  BdnIndex index_;
};

}  // namespace

BdnIndex ParseBdnIndex(std::span<const uint8_t> bytes, const std::string& name,
                       const BdnReadOptions& options, Report& report) {
  if (bytes.empty()) throw TrackError({{name}, "the file is empty"});
  return IndexReader(name, options, report).Read(ParseXml(bytes, kMaxIndexNodes, name));
}

}  // namespace xsub::track
