// The faults of an ASS or SSA script's events that libass passes over without a word: a
// Dialogue line cut short, which it drops; a Start or End that is no time, which it takes as
// 0:00:00.00; an override tag it does not know, which it skips.
#ifndef XSUB_TRACK_SCRIPT_ASS_EVENT_CHECKS_H_
#define XSUB_TRACK_SCRIPT_ASS_EVENT_CHECKS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {

// What libass reads as a time: "H:MM:SS.CC", each part a whole number ("0:00:01.50").
bool IsAssTime(std::string_view text);

// Tells report of each event's fault at its place (name, event number, line). In keep-going
// mode a line cut short or with a bad time is made a Comment line in script, which libass
// skips, and one with an unknown tag stays. Returns the place of every event libass reads, in
// its order. Where script is the file's own bytes from fileOffset on, a fault in an event's text
// names its byte in the file too, and textBytes (where given) gets where each returned event's
// text starts in the file.
std::vector<Place> CheckAssEvents(std::string& script, const std::string& name, Report& report,
                                  std::optional<std::size_t> fileOffset = std::nullopt,
                                  std::vector<uint64_t>* textBytes = nullptr);

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_ASS_EVENT_CHECKS_H_
