// The source line of each event of an ASS or SSA script, so that a fault found in an event
// libass read can be shown where the author can fix it.
#ifndef XSUB_TRACK_SCRIPT_ASS_EVENT_LINES_H_
#define XSUB_TRACK_SCRIPT_ASS_EVENT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace xsub::track {

// A Dialogue line's fields by the [Events] section's Format line (Layer or Marked, Start, End,
// ..., Text when it has none); each view points into the script.
struct AssEventLine {
  int32_t line = 0;        // 1-based
  std::size_t offset = 0;  // of its "Dialogue:" in the script
  std::size_t fields = 0;  // found; fewer than fieldsNamed when the line is cut short
  std::size_t fieldsNamed = 0;
  std::string_view start;  // without the spaces around it
  std::string_view end;
  std::string_view text;  // the last field, commas and all
};

// Every "Dialogue:" line in the [Events] section, in order, as libass reads them into events,
// up to most + 1 of them: one more than most tells that there are too many.
std::vector<AssEventLine> FindAssEventLines(
    std::string_view script, std::size_t most = std::numeric_limits<std::size_t>::max());

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_ASS_EVENT_LINES_H_
