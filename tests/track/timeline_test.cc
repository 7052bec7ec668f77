/*
 * Checks how SplitTimeline cuts overlapping items into intervals that do not overlap, each with
 * the indices of the items shown in it. Describe turns the result into one line of text, so a case
 * can state times and indices together.
 */
#include "track/timeline.h"

#include <gtest/gtest.h>

#include <string>

namespace xsub::track {
namespace {

// Start is inclusive and end exclusive, so back-to-back intervals share a number without sharing a
// moment.
std::string Describe(const std::vector<TimelineInterval>& intervals) {
  std::string text;
  for (const TimelineInterval& interval : intervals) {
    text.append("[").append(std::to_string(interval.startMs)).append(",");
    text.append(std::to_string(interval.endMs)).append(")");
    for (const uint32_t item : interval.active) text.append(" ").append(std::to_string(item));
    text.append(";");
  }
  return text;
}

// Indices refer to the input order and are listed ascending, even when a later item starts first.
// Items whose end is not after their start are dropped without renumbering: {8, 9} stays item 2.
TEST(Timeline, CutsAtEveryStartAndEnd) {
  const struct {
    const char* name;
    std::vector<TimedItem> items;
    const char* intervals;
  } cases[] = {
      {"one event", {{1000, 2000}}, "[1000,2000) 0;"},
      {"a gap leaves no interval", {{0, 10}, {20, 30}}, "[0,10) 0;[20,30) 1;"},
      {"back to back", {{0, 10}, {10, 30}}, "[0,10) 0;[10,30) 1;"},
      {"overlapping", {{0, 20}, {10, 30}}, "[0,10) 0;[10,20) 0 1;[20,30) 1;"},
      {"one inside another", {{0, 30}, {10, 20}}, "[0,10) 0;[10,20) 0 1;[20,30) 0;"},
      {"same times, listed in order", {{5, 9}, {5, 9}}, "[5,9) 0 1;"},
      {"no length, never shown", {{5, 5}, {7, 3}, {8, 9}}, "[8,9) 2;"},
      {"out of order in the input", {{50, 60}, {0, 55}}, "[0,50) 1;[50,55) 0 1;[55,60) 0;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(SplitTimeline(c.items)), c.intervals) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
