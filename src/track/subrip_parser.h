// SubRip (.srt) as a list of events: numbered blocks of a timing line and text lines, with the
// text's markup (<i> <b> <u> <s> <font color>) turned into the override tags that libass reads,
// so that every event reaches the renderer as one line of an ASS script.
#ifndef XSUB_TRACK_SUBRIP_PARSER_H_
#define XSUB_TRACK_SUBRIP_PARSER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {

struct SubripEvent {
  int32_t number = 0;  // the block's place in the file, from 1 (not its own index line)
  int32_t line = 0;    // of its timing line
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  std::string assText;  // lines joined by \N
};

// "01:02:03,456" (or with '.') as milliseconds; hours may take more than two digits.
std::optional<uint64_t> ParseSubripTime(std::string_view text);

struct MarkupResult {
  std::string assText;
  std::string error;  // empty when the markup was understood
};

// Text lines joined by '\n' into ASS event text: markup to override tags, braces and backslashes
// kept as the characters they are, override blocks written as "{\...}" passed through as they
// are (SubRip files carry {\an8} for top-aligned lines).
MarkupResult SubripMarkupToAss(std::string_view text);

// text is UTF-8 without a byte-order mark. A block that cannot be read, a time of 100 hours or
// more and an end before the start go to report.Fail with the event and its line; in keep-going
// mode that block is left out.
std::vector<SubripEvent> ParseSubrip(std::string_view text, const std::string& name,
                                     Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_SUBRIP_PARSER_H_
