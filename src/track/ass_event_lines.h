// The source line of each event of an ASS or SSA script, so that a fault found in an event
// libass read can be shown where the author can fix it.
#ifndef XSUB_TRACK_ASS_EVENT_LINES_H_
#define XSUB_TRACK_ASS_EVENT_LINES_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace xsub::track {

struct AssEventLine {
  int32_t line = 0;       // 1-based
  std::string_view text;  // the Text field, the last of the Format line, into the script
};

// Every "Dialogue:" line in the [Events] section, in order, as libass reads them into events.
std::vector<AssEventLine> FindAssEventLines(std::string_view script);

}  // namespace xsub::track

#endif  // XSUB_TRACK_ASS_EVENT_LINES_H_
