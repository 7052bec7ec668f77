#include "track/ass_event_lines.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace xsub::track {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter: std::tolower is undefined for a negative char, which a byte of UTF-8 text
    // can be.
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Ten fields, Text the last, when the script has no Format line of its own.
constexpr std::size_t kDefaultFieldCount = 10;

std::size_t FieldCount(std::string_view formatLine) {
  return static_cast<std::size_t>(std::count(formatLine.begin(), formatLine.end(), ',')) + 1;
}

// The last field takes the rest of the line, commas and all.
std::string_view TextField(std::string_view fields, std::size_t fieldCount) {
  std::size_t at = 0;
  for (std::size_t field = 1; field < fieldCount; ++field) {
    at = fields.find(',', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  return fields.substr(at);
}

}  // namespace

std::vector<AssEventLine> FindAssEventLines(std::string_view script) {
  std::vector<AssEventLine> lines;
  std::size_t fieldCount = kDefaultFieldCount;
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
      inEvents = StartsWithNoCase(line, "[events]");
    } else if (inEvents && line.starts_with("Format:")) {
      fieldCount = FieldCount(line);
    } else if (inEvents && line.starts_with("Dialogue:")) {
      lines.push_back({number, TextField(line.substr(9), fieldCount)});
    }
  }
  return lines;
}

}  // namespace xsub::track
