#include "track/render/timeline.h"

#include <gtest/gtest.h>

#include <string>

namespace xsub::track {
namespace {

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
    EXPECT_EQ(Describe(SplitTimeline(c.items).intervals), c.intervals) << c.name;
  }
}

TEST(Timeline, LeavesOutWhatStartsWhileTheMostAreShown) {
  const struct {
    const char* name;
    std::vector<TimedItem> items;
    const char* intervals;
    std::vector<uint32_t> leftOut;
  } cases[] = {
      {"the third of three at once", {{0, 30}, {5, 30}, {10, 20}}, "[0,5) 0;[5,30) 0 1;", {2}},
      {"an end makes room at its time",
       {{0, 10}, {5, 30}, {10, 20}},
       "[0,5) 0;[5,10) 0 1;"
       "[10,20) 1 2;[20,30) 1;",
       {}},
      {"room again later", {{0, 10}, {0, 10}, {2, 4}, {12, 14}}, "[0,10) 0 1;[12,14) 3;", {2}},
  };
  for (const auto& c : cases) {
    const Timeline timeline = SplitTimeline(c.items, 2);
    EXPECT_EQ(Describe(timeline.intervals), c.intervals) << c.name;
    EXPECT_EQ(timeline.leftOut, c.leftOut) << c.name;
  }
}

TEST(Timeline, GroupsIntervalsThatShareWhatIsShown) {
  auto describe = [](const std::vector<TimedItem>& items) {
    const Timeline timeline = SplitTimeline(items);
    std::string text;
    for (const TimelineStretch& stretch : SplitStretches(timeline.intervals)) {
      text += std::to_string(stretch.first) + "-" + std::to_string(stretch.end) + " ";
    }
    return text;
  };
  const struct {
    const char* name;
    std::vector<TimedItem> items;
    const char* stretches;
  } cases[] = {
      {"nothing", {}, ""},
      {"a gap", {{0, 10}, {20, 30}}, "0-1 1-2 "},
      {"back to back, nothing shared", {{0, 10}, {10, 30}}, "0-1 1-2 "},
      {"overlapping", {{0, 20}, {10, 30}, {40, 50}}, "0-3 3-4 "},
      {"a chain of overlaps", {{0, 20}, {10, 40}, {30, 60}, {50, 70}}, "0-7 "},
      {"one long event under short ones", {{0, 100}, {10, 20}, {30, 40}}, "0-5 "},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.items), c.stretches) << c.name;
}

}  // namespace
}  // namespace xsub::track
