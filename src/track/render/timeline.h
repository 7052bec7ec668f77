// A packet is one picture from its start to its end, so overlapping events become a run of
// intervals that do not overlap, each showing every event active in it.
#ifndef XSUB_TRACK_RENDER_TIMELINE_H_
#define XSUB_TRACK_RENDER_TIMELINE_H_

#include <cstddef>
#include <cstdint>
#include <limits>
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

struct Timeline {
  std::vector<TimelineInterval> intervals;
  // Items that would have started while mostActive others were shown, ascending; they are in
  // no interval.
  std::vector<uint32_t> leftOut;
};

// The timeline cut at every start and end, leaving out the stretches where nothing is shown.
// At one moment ends come before starts, so an item ending where another starts never counts
// beside it.
Timeline SplitTimeline(std::span<const TimedItem> items,
                       std::size_t mostActive = std::numeric_limits<std::size_t>::max());

// Intervals first to end - 1 of a timeline.
struct TimelineStretch {
  std::size_t first = 0;
  std::size_t end = 0;
};

// The intervals in runs that share what is shown: each interval of a run holds an item of the
// interval before it. Between runs the screen is empty or wholly renewed, so nothing placed on
// screen carries from one run into the next, and runs may be drawn apart in any order.
std::vector<TimelineStretch> SplitStretches(std::span<const TimelineInterval> intervals);

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_TIMELINE_H_
