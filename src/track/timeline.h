// A packet is one picture from its start to its end, so overlapping events become a run of
// intervals that do not overlap, each showing every event active in it.
#ifndef XSUB_TRACK_TIMELINE_H_
#define XSUB_TRACK_TIMELINE_H_

#include <cstdint>
#include <span>
#include <vector>

namespace xsub::track {

// Shown from startMs up to, not including, endMs; an item with endMs <= startMs is never shown.
struct TimedItem {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
};

struct TimelineInterval {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  std::vector<uint32_t> active;  // indices into the items, ascending
};

// The timeline cut at every start and end, leaving out the stretches where nothing is shown.
std::vector<TimelineInterval> SplitTimeline(std::span<const TimedItem> items);

}  // namespace xsub::track

#endif  // XSUB_TRACK_TIMELINE_H_
