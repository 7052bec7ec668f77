#include "track/render/timeline.h"

#include <algorithm>
#include <set>

namespace xsub::track {
namespace {

struct Change {
  uint32_t timeMs;
  bool starts;
  uint32_t item;
};

std::vector<Change> ChangesInOrder(std::span<const TimedItem> items) {
  std::vector<Change> changes;
  for (uint32_t i = 0; i < items.size(); ++i) {
    if (items[i].endMs <= items[i].startMs) continue;
    changes.push_back({items[i].startMs, true, i});
    changes.push_back({items[i].endMs, false, i});
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    if (a.timeMs != b.timeMs) return a.timeMs < b.timeMs;
    if (a.starts != b.starts) return !a.starts;
    return a.item < b.item;
  });
  return changes;
}

bool ShareAnItem(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  auto at = a.begin();
  auto bt = b.begin();
  while (at != a.end() && bt != b.end()) {
    if (*at == *bt) return true;
    if (*at < *bt) {
      ++at;
    } else {
      ++bt;
    }
  }
  return false;
}

}  // namespace

Timeline SplitTimeline(std::span<const TimedItem> items, std::size_t mostActive) {
  const std::vector<Change> changes = ChangesInOrder(items);
  Timeline timeline;
  // Never more than mostActive items, so each interval's copy of it is bounded too.
  std::set<uint32_t> active;
  std::size_t next = 0;
  while (next < changes.size()) {
    const uint32_t now = changes[next].timeMs;
    bool changed = false;
    for (; next < changes.size() && changes[next].timeMs == now; ++next) {
      const Change& change = changes[next];
      if (!change.starts) {
        changed |= active.erase(change.item) > 0;
      } else if (active.size() < mostActive) {
        active.insert(change.item);
        changed = true;
      } else {
        timeline.leftOut.push_back(change.item);
      }
    }
    if (active.empty() || next == changes.size()) continue;
    // An item left out cuts nothing.
    if (!changed && !timeline.intervals.empty() && timeline.intervals.back().endMs == now) {
      timeline.intervals.back().endMs = changes[next].timeMs;
      continue;
    }
    timeline.intervals.push_back({now, changes[next].timeMs, {active.begin(), active.end()}});
  }
  std::sort(timeline.leftOut.begin(), timeline.leftOut.end());
  return timeline;
}

std::vector<TimelineStretch> SplitStretches(std::span<const TimelineInterval> intervals) {
  std::vector<TimelineStretch> stretches;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    const bool continues = i > 0 && intervals[i - 1].endMs == intervals[i].startMs &&
                           ShareAnItem(intervals[i - 1].active, intervals[i].active);
    if (continues) {
      stretches.back().end = i + 1;
    } else {
      stretches.push_back({i, i + 1});
    }
  }
  return stretches;
}

}  // namespace xsub::track
