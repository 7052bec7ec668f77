/*
 * Sweeps over the sorted start and end times of the items, keeping the set of active ones, and
 * emits an interval between neighbouring times while that set is not empty.
 */
#include "track/timeline.h"

#include <algorithm>
#include <set>

namespace xsub::track {

std::vector<TimelineInterval> SplitTimeline(std::span<const TimedItem> items) {
  struct Change {
    uint32_t timeMs;
    bool starts;
    uint32_t item;
  };
  std::vector<Change> changes;
  for (uint32_t i = 0; i < items.size(); ++i) {
    // With equal times the start could be applied after the end and leave the item active for
    // good.
    if (items[i].endMs <= items[i].startMs) continue;
    changes.push_back({items[i].startMs, true, i});
    changes.push_back({items[i].endMs, false, i});
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.item < b.item;
  });
  std::vector<TimelineInterval> intervals;
  std::set<uint32_t> active;
  std::size_t next = 0;
  while (next < changes.size()) {
    const uint32_t now = changes[next].timeMs;
    // Applies everything that happens at one instant before emitting, so no interval has zero
    // length. Items 0 to 1000 and 500 to 1500 give 0 to 500 {0}, 500 to 1000 {0, 1} and 1000 to
    // 1500 {1}.
    for (; next < changes.size() && changes[next].timeMs == now; ++next) {
      if (changes[next].starts) {
        active.insert(changes[next].item);
      } else {
        active.erase(changes[next].item);
      }
    }
    if (active.empty() || next == changes.size()) continue;
    intervals.push_back({now, changes[next].timeMs, {active.begin(), active.end()}});
  }
  return intervals;
}

}  // namespace xsub::track
