// SubRip (.srt) as a list of events: numbered blocks of a timing line and text lines, with the
// text's markup turned into what libass reads (subrip_markup.h), so that every event reaches the
// renderer as one line of an ASS script.
#ifndef XSUB_TRACK_SCRIPT_SUBRIP_PARSER_H_
#define XSUB_TRACK_SCRIPT_SUBRIP_PARSER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "track/script/subrip_markup.h"
#include "xsub/track.hpp"

namespace xsub::track {

struct SubripEvent {
  int32_t number = 0;  // the block's place in the file, from 1 (not its own index line)
  int32_t line = 0;    // of its timing line
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  std::string assText;  // lines joined by \N; one line of an ASS script, never a control byte
};

struct SubripReadOptions {
  // Markup that is not drawn (an unknown tag or override tag) fails its event instead of being
  // left out with a note.
  bool strictMarkup = false;
};

// "01:02:03,456" (or with '.') as milliseconds; hours may take more than two digits.
std::optional<uint64_t> ParseSubripTime(std::string_view text);

// text is UTF-8 without a byte-order mark. A block that cannot be read (a NUL in it among
// others), a time of 100 hours or more, an end before the start and, with strictMarkup, markup
// not drawn go to report.Fail with the event and its line (the text line for the markup); in
// keep-going mode that block is left out. Markup left out is noted once for each tag name, at
// its first use.
std::vector<SubripEvent> ParseSubrip(std::string_view text, const std::string& name, Report& report,
                                     const SubripReadOptions& options = {});

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_SUBRIP_PARSER_H_
