#include "track/ass_event_lines.h"

#include <cctype>
#include <string>

namespace xsub::track {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<int32_t> FindAssEventLines(std::string_view script) {
  std::vector<int32_t> lines;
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
    } else if (inEvents && line.starts_with("Dialogue:")) {
      lines.push_back(number);
    }
  }
  return lines;
}

}  // namespace xsub::track
