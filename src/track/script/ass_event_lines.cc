#include "track/script/ass_event_lines.h"

#include <algorithm>
#include <string>

#include "common/text.h"

namespace xsub::track {
namespace {

// Where Start, End and Text are among a Dialogue line's fields.
struct EventFormat {
  std::size_t count = 10;
  std::size_t start = 1;
  std::size_t end = 2;
};

EventFormat ReadFormat(std::string_view names) {
  EventFormat format;
  format.count = 0;
  while (true) {
    const std::size_t comma = names.find(',');
    const std::string_view name = common::Trim(names.substr(0, comma));
    if (name.size() == 5 && common::StartsWithCaseBlind(name, "start")) format.start = format.count;
    if (name.size() == 3 && common::StartsWithCaseBlind(name, "end")) format.end = format.count;
    ++format.count;
    if (comma == std::string_view::npos) return format;
    names.remove_prefix(comma + 1);
  }
}

// The last field takes the rest of the line, commas and all.
void ReadFields(std::string_view fields, const EventFormat& format, AssEventLine& event) {
  event.fieldsNamed = format.count;
  for (std::size_t field = 0; field < format.count; ++field) {
    const std::size_t comma = field + 1 == format.count ? std::string_view::npos : fields.find(',');
    if (comma == std::string_view::npos && field + 1 < format.count) {
      event.fields = field + 1;
      return;
    }
    const std::string_view value = fields.substr(0, comma);
    if (field == format.start) event.start = common::Trim(value);
    if (field == format.end) event.end = common::Trim(value);
    if (field + 1 == format.count) event.text = value;
    if (comma != std::string_view::npos) fields.remove_prefix(comma + 1);
  }
  event.fields = format.count;
}

}  // namespace

std::vector<AssEventLine> FindAssEventLines(std::string_view script, std::size_t most) {
  std::vector<AssEventLine> lines;
  EventFormat format;
  bool inEvents = false;
  int32_t number = 0;
  std::size_t at = 0;
  while (at < script.size()) {
    std::size_t end = script.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = script.size();
    std::string_view line = script.substr(at, end - at);
    ++number;
    // A CRLF ends one line, not two.
    at = end + (script.substr(end, 2) == "\r\n" ? 2 : 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.starts_with('[')) {
      inEvents = common::StartsWithCaseBlind(line, "[events]");
    } else if (inEvents && line.starts_with("Format:")) {
      format = ReadFormat(line.substr(7));
    } else if (inEvents && line.starts_with("Dialogue:")) {
      AssEventLine event;
      event.line = number;
      event.offset = static_cast<std::size_t>(line.data() - script.data());
      ReadFields(line.substr(9), format, event);
      lines.push_back(event);
      if (lines.size() > most) break;
    }
  }
  return lines;
}

}  // namespace xsub::track
