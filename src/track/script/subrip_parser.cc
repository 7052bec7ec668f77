#include "track/script/subrip_parser.h"

#include <set>
#include <utility>

#include "common/text.h"
#include "common/time.h"
#include "track/base/files.h"
#include "track/script/event_fault.h"
#include "xsub.hpp"

namespace xsub::track {
namespace {

using common::IsDigit;
using common::Trim;

// Reads digits at text[at...], at least minDigits and at most maxDigits.
std::optional<uint64_t> TakeNumber(std::string_view text, std::size_t& at, std::size_t minDigits,
                                   std::size_t maxDigits) {
  uint64_t value = 0;
  std::size_t count = 0;
  while (at < text.size() && IsDigit(text[at]) && count < maxDigits) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    ++at;
    ++count;
  }
  if (count < minDigits) return std::nullopt;
  return value;
}

// Packed, since a file of tiny events holds millions of lines.
struct Line {
  const char* data;
  uint32_t size;
  int32_t number;

  std::string_view text() const { return {data, size}; }
};

// Lines end at LF, CR LF or a CR alone (as old Mac files end them): libass ends a script line at
// a CR, so a CR left inside a text line would start a line of the script.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int32_t number = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back({text.data() + at, static_cast<uint32_t>(end - at), number});
    ++number;
    at = end + 1;
    if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

bool IsBlank(std::string_view line) { return Trim(line).empty(); }

bool IsIndexLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty()) return false;
  for (const char c : trimmed) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

struct Timing {
  uint64_t startMs = 0;
  uint64_t endMs = 0;
};

// "00:00:01,000 --> 00:00:02,500", maybe followed by the coordinates some writers add.
std::optional<Timing> ParseTimingLine(std::string_view line) {
  const std::size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return std::nullopt;
  std::string_view endPart = Trim(line.substr(arrow + 3));
  const std::size_t space = endPart.find_first_of(" \t");
  if (space != std::string_view::npos) endPart = endPart.substr(0, space);
  const std::optional<uint64_t> start = ParseSubripTime(Trim(line.substr(0, arrow)));
  const std::optional<uint64_t> end = ParseSubripTime(endPart);
  if (!start || !end) return std::nullopt;
  return Timing{*start, *end};
}

std::string Clip(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown;
  for (const char c : text.substr(0, kShown)) {
    const auto byte = static_cast<uint8_t>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return text.size() > kShown ? shown + "..." : shown;
}

constexpr const char* kNulFault =
    "a NUL byte, which no text holds (UTF-16 without its byte-order mark?); save the file as "
    "UTF-8";

bool HasNul(std::string_view line) { return line.find('\0') != std::string_view::npos; }

// The first line of the block's text from lines[start] that holds a NUL: libass would end the
// script there, so no such line may reach it.
std::optional<int32_t> LineWithNul(const std::vector<Line>& lines, std::size_t start) {
  for (std::size_t at = start; at < lines.size() && !IsBlank(lines[at].text()); ++at) {
    if (HasNul(lines[at].text())) return lines[at].number;
  }
  return std::nullopt;
}

// One block's timing and text, as read before they are checked.
struct SubripBlock {
  Line timingLine;
  Timing timing;
  int32_t firstTextLine = 0;
  std::string body;
};

// The block from lines[at] on, or nothing when its timing line or a NUL fails it (told to
// report); at goes past it either way. event names the block's event, its line unknown.
std::optional<SubripBlock> ReadBlock(const std::vector<Line>& lines, std::size_t& at,
                                     const Place& event, Report& report) {
  const std::size_t blockStart = at;
  // The index line is optional: some writers leave it out, and its value is never used.
  if (IsIndexLine(lines[at].text()) && at + 1 < lines.size()) ++at;
  const Line timingLine = lines[at];
  auto skipBlock = [&] {
    at = blockStart;
    while (at < lines.size() && !IsBlank(lines[at].text())) ++at;
  };
  const std::optional<Timing> timing = ParseTimingLine(timingLine.text());
  if (!timing) {
    report.Fail({{event.file, event.event, timingLine.number},
                 HasNul(timingLine.text())
                     ? std::string(kNulFault)
                     : "expected a timing line \"00:00:01,000 --> 00:00:02,000\", found \"" +
                           Clip(timingLine.text()) + "\""});
    skipBlock();
    return std::nullopt;
  }
  ++at;
  if (const std::optional<int32_t> nul = LineWithNul(lines, at)) {
    report.Fail({{event.file, event.event, *nul}, kNulFault});
    skipBlock();
    return std::nullopt;
  }
  SubripBlock block{
      timingLine, *timing, at < lines.size() ? lines[at].number : timingLine.number + 1, {}};
  while (at < lines.size() && !IsBlank(lines[at].text())) {
    if (!block.body.empty()) block.body += '\n';
    block.body += lines[at].text();
    ++at;
  }
  return block;
}

// The block as an event, or nothing when its times or its markup fail it (told to report).
// Markup left out is noted once a kind, at the first event that has it.
std::optional<SubripEvent> EventOf(const SubripBlock& block, const Place& event,
                                   const SubripReadOptions& options,
                                   std::set<std::string>& skippedTold, Report& report) {
  const Place place{event.file, event.event, block.timingLine.number};
  const Timing& timing = block.timing;
  if (timing.startMs > kMaxTimeMs || timing.endMs > kMaxTimeMs) {
    report.Fail({place, std::string("a time of ") + common::kHundredHoursOrMore});
    return std::nullopt;
  }
  if (timing.endMs < timing.startMs) {
    report.Fail({place, "the end comes before the start"});
    return std::nullopt;
  }
  MarkupResult markup = SubripMarkupToAss(block.body, options.strictMarkup,
                                          {event.file, event.event, block.firstTextLine});
  if (markup.error) {
    report.Fail(std::move(*markup.error));
    return std::nullopt;
  }
  for (const SkippedMarkup& skipped : markup.skipped) {
    if (!skippedTold.insert(skipped.what).second) continue;
    report.Note(Problem({event.file, event.event, block.firstTextLine + skipped.lineOffset},
                        skipped.what + " is not drawn: left out here and wherever else it is")
                    .Text());
  }
  return SubripEvent{event.event, block.timingLine.number, static_cast<uint32_t>(timing.startMs),
                     static_cast<uint32_t>(timing.endMs), std::move(markup.assText)};
}

}  // namespace

std::optional<uint64_t> ParseSubripTime(std::string_view text) {
  std::size_t at = 0;
  const std::optional<uint64_t> hours = TakeNumber(text, at, 1, 9);
  if (!hours || at >= text.size() || text[at++] != ':') return std::nullopt;
  const std::optional<uint64_t> minutes = TakeNumber(text, at, 2, 2);
  if (!minutes || *minutes > 59 || at >= text.size() || text[at++] != ':') return std::nullopt;
  const std::optional<uint64_t> seconds = TakeNumber(text, at, 2, 2);
  if (!seconds || *seconds > 59 || at >= text.size()) return std::nullopt;
  if (text[at] != ',' && text[at] != '.') return std::nullopt;
  ++at;
  const std::size_t fractionStart = at;
  std::optional<uint64_t> fraction = TakeNumber(text, at, 1, 3);
  if (!fraction || at != text.size()) return std::nullopt;
  // "1,5" is half a second, as a decimal fraction reads.
  for (std::size_t digits = at - fractionStart; digits < 3; ++digits) *fraction *= 10;
  return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + *fraction;
}

std::vector<SubripEvent> ParseSubrip(std::string_view text, const std::string& name, Report& report,
                                     const SubripReadOptions& options) {
  const std::vector<Line> lines = SplitLines(text);
  std::vector<SubripEvent> events;
  std::set<std::string> skippedTold;
  std::size_t at = 0;
  int32_t number = 0;
  while (true) {
    while (at < lines.size() && IsBlank(lines[at].text())) ++at;
    if (at >= lines.size()) break;
    ++number;
    const int32_t line = lines[at].number;
    const std::optional<SubripBlock> block = ReadBlock(lines, at, {name, number}, report);
    if (!block) continue;
    if (std::optional<SubripEvent> event =
            EventOf(*block, {name, number}, options, skippedTold, report)) {
      if (events.size() == kMaxScriptEvents) {
        throw TrackError({{name, number, line}, TooManyEvents()});
      }
      events.push_back(std::move(*event));
    }
  }
  return events;
}

}  // namespace xsub::track
