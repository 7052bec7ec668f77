// A fault found in an event's text, told at the event as every reader tells its faults: the
// event's line and number, and the byte of the script the fault lies at where the script's own
// bytes are known (an ASS or SSA script read as UTF-8), so that an editor finds it on a long
// line too.
#ifndef XSUB_TRACK_SCRIPT_EVENT_FAULT_H_
#define XSUB_TRACK_SCRIPT_EVENT_FAULT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "track/base/fault.h"
#include "xsub/track/problem.hpp"

namespace xsub::track {

// fault's offset is in the event's text; textByte is where that text starts in the script's
// file, when known.
Problem EventProblem(const Place& event, const Fault& fault, std::optional<uint64_t> textByte);

// Why a script is refused at the first event past the most a script may hold.
std::string TooManyEvents();

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_EVENT_FAULT_H_
