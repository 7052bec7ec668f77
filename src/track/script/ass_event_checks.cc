#include "track/script/ass_event_checks.h"

#include <algorithm>
#include <optional>

#include "common/text.h"
#include "track/base/files.h"
#include "track/script/ass_event_lines.h"
#include "track/script/ass_override_tags.h"
#include "track/script/event_fault.h"

namespace xsub::track {
namespace {

using common::IsDigit;

// A whole number as libass scans it: spaces, a sign, digits.
bool TakeNumber(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || !IsDigit(text.front())) return false;
  while (!text.empty() && IsDigit(text.front())) text.remove_prefix(1);
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<std::string> FaultOf(const AssEventLine& event) {
  if (event.fields < event.fieldsNamed) {
    return "the Dialogue line holds " + std::to_string(event.fields) + " of the " +
           std::to_string(event.fieldsNamed) + " fields its Format names";
  }
  for (const auto& [field, value] : {std::pair{"Start", event.start}, {"End", event.end}}) {
    if (!IsAssTime(value)) {
      return std::string(field) + " \"" + std::string(value) + "\" is not a time H:MM:SS.CC";
    }
  }
  return std::nullopt;
}

}  // namespace

bool IsAssTime(std::string_view text) {
  // Whatever follows the fourth number is let be, as libass lets it be.
  return TakeNumber(text) && TakeChar(text, ':') && TakeNumber(text) && TakeChar(text, ':') &&
         TakeNumber(text) && TakeChar(text, '.') && TakeNumber(text);
}

std::vector<Place> CheckAssEvents(std::string& script, const std::string& name, Report& report,
                                  std::optional<std::size_t> fileOffset,
                                  std::vector<uint64_t>* textBytes) {
  std::vector<Place> places;
  const std::vector<AssEventLine> events = FindAssEventLines(script, kMaxScriptEvents);
  if (events.size() > kMaxScriptEvents) {
    throw TrackError(
        {{name, static_cast<int32_t>(events.size()), events.back().line}, TooManyEvents()});
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    const AssEventLine& event = events[i];
    const Place place{name, static_cast<int32_t>(i + 1), event.line};
    std::optional<uint64_t> textByte;
    if (fileOffset) {
      textByte = *fileOffset + static_cast<std::size_t>(event.text.data() - script.data());
    }
    if (const std::optional<std::string> fault = FaultOf(event)) {
      report.Fail({place, *fault});
      // As long as "Dialogue:", so that the other lines keep their offsets.
      constexpr std::string_view kComment = "Comment: ";
      std::copy(kComment.begin(), kComment.end(), script.begin() + static_cast<long>(event.offset));
      continue;
    }
    CheckOverrideTags(event.text, place, textByte, report);
    places.push_back(place);
    if (textBytes != nullptr && textByte) textBytes->push_back(*textByte);
  }
  return places;
}

}  // namespace xsub::track
