#include "track/fit/retime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace xsub::track {
namespace {

constexpr Fps kFilm{24000, 1001};
constexpr Fps kPal{25, 1};

VideoFit Fit(int32_t shiftMs, std::optional<Fps> from = std::nullopt,
             std::optional<Fps> to = std::nullopt) {
  VideoFit fit;
  fit.shiftMs = shiftMs;
  fit.fpsFrom = from;
  fit.fpsTo = to;
  return fit;
}

TEST(Retime, MultipliesByTheRatesAndRoundsOnceThenShifts) {
  const struct {
    const char* name;
    VideoFit fit;
    ShownSpan span;
    ShownSpan expected;
  } cases[] = {
      {"a shift alone adds", Fit(1500), {1000, 2000}, {2500, 3500}},
      // 1000 * 24000/1001 / 25 = 959.04; 2000 of them 1918.08.
      {"23.976 to 25 shortens by 960/1001", Fit(0, kFilm, kPal), {1000, 2000}, {959, 1918}},
      // 1000 * 25 * 1001 / 24000 = 1042.708...; 2000: 2085.416...
      {"25 to 23.976 lengthens by 1001/960", Fit(0, kPal, kFilm), {1000, 2000}, {1043, 2085}},
      // An hour of film at 25: 3600000 * 960 / 1001 = 3452547.45...
      {"an hour stays exact to the millisecond", Fit(0, kFilm, kPal), {0, 3600000}, {0, 3452547}},
      // 1001 * 960 / 1001 is 960 exactly; the shift adds to it after.
      {"the shift adds to the rounded time", Fit(-1, kFilm, kPal), {1001, 2002}, {959, 1919}},
      // 50 to 100 halves: 1 ms is 0.5, which rounds up; 3 ms 1.5, up too.
      {"half a millisecond rounds up", Fit(0, Fps{50, 1}, Fps{100, 1}), {1, 3}, {1, 2}},
      {"29.97 to 30", Fit(0, Fps{30000, 1001}, Fps{30, 1}), {10010, 20020}, {10000, 20000}},
      {"equal rates change nothing", Fit(0, kPal, kPal), {1234, 5678}, {1234, 5678}},
  };
  for (const auto& c : cases) {
    RetimeTally tally;
    const std::optional<ShownSpan> span = Retime(c.fit).Apply(c.span, tally);
    ASSERT_TRUE(span) << c.name;
    EXPECT_EQ(span->startMs, c.expected.startMs) << c.name;
    EXPECT_EQ(span->endMs, c.expected.endMs) << c.name;
    EXPECT_EQ(tally.LeftOut() + tally.cutAtZero + tally.cutAtLimit, 0u) << c.name;
  }
}

TEST(Retime, CutsAtZeroOrLeavesOutWhatMovesBeforeIt) {
  const struct {
    const char* name;
    int32_t shiftMs;
    ShownSpan span;
    std::optional<ShownSpan> expected;
    RetimeTally tally;
  } cases[] = {
      {"reaching past 0 is cut at 0", -500, {200, 900}, ShownSpan{0, 400}, {1, 0, 0, 0, 0}},
      {"ending at 0 is left out", -900, {200, 900}, std::nullopt, {0, 1, 0, 0, 0}},
      {"ending before 0 is left out", -5000, {200, 900}, std::nullopt, {0, 1, 0, 0, 0}},
      {"starting at 0 is kept whole", -200, {200, 900}, ShownSpan{0, 700}, {0, 0, 0, 0, 0}},
      {"ending past the last time is cut there",
       3600000,
       {356000000, 357000000},
       ShownSpan{359600000, kMaxTimeMs},
       {0, 0, 1, 0, 0}},
      {"starting past the last time is left out",
       1000,
       {kMaxTimeMs - 10, kMaxTimeMs},
       std::nullopt,
       {0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    RetimeTally tally;
    const std::optional<ShownSpan> span = Retime(Fit(c.shiftMs)).Apply(c.span, tally);
    EXPECT_EQ(span, c.expected) << c.name;
    EXPECT_EQ(tally.cutAtZero, c.tally.cutAtZero) << c.name;
    EXPECT_EQ(tally.beforeZero, c.tally.beforeZero) << c.name;
    EXPECT_EQ(tally.cutAtLimit, c.tally.cutAtLimit) << c.name;
    EXPECT_EQ(tally.pastLimit, c.tally.pastLimit) << c.name;
  }
}

TEST(Retime, LeavesOutWhatRoundsToNoTimeAtAll) {
  // 1 to 1000 frames a second: 1400 ms and 1499 ms become 1.4 and 1.499, both rounded to 1.
  RetimeTally tally;
  EXPECT_EQ(Retime(Fit(0, Fps{1, 1}, Fps{1000, 1})).Apply({1400, 1499}, tally), std::nullopt);
  EXPECT_EQ(tally.tooShort, 1u);
}

TEST(Retime, NoteSaysWhatWasCutAndLeftOut) {
  const struct {
    RetimeTally tally;
    std::optional<std::string> note;
  } cases[] = {
      {{}, std::nullopt},
      {{1, 2, 0, 0, 0}, "new times: 3 pictures moved before 0: 2 left out, 1 cut to start at 0"},
      {{1, 0, 0, 0, 0}, "new times: 1 picture moved before 0: 1 cut to start at 0"},
      {{0, 0, 1, 1, 0},
       "new times: 2 pictures moved past 99:59:59.999: 1 left out, 1 cut to end there"},
      {{0, 1, 0, 0, 1},
       "new times: 1 picture moved before 0: 1 left out; 1 picture shorter than a millisecond "
       "once retimed: left out"},
  };
  for (const auto& c : cases) EXPECT_EQ(RetimeNote(c.tally), c.note);
}

TEST(ParseFps, ReadsRatesAsExactFractions) {
  const struct {
    const char* text;
    std::optional<Fps> rate;
  } cases[] = {
      {"25", Fps{25, 1}},          {"23.976", Fps{24000, 1001}},
      {"29.97", Fps{30000, 1001}}, {"29.970", Fps{30000, 1001}},
      {"59.94", Fps{60000, 1001}}, {"24000/1001", Fps{24000, 1001}},
      {"50/2", Fps{25, 1}},        {"12.5", Fps{25, 2}},
      {"23.98", Fps{1199, 50}},    {"1", Fps{1, 1}},
      {"1000", Fps{1000, 1}},      {"0", std::nullopt},
      {"0.5", std::nullopt},       {"1000.001", std::nullopt},
      {"25.0001", std::nullopt},   {"", std::nullopt},
      {"25.", std::nullopt},       {".5", std::nullopt},
      {"-25", std::nullopt},       {"25fps", std::nullopt},
      {"1/0", std::nullopt},       {"24000/10001", std::nullopt},
      {"/25", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<Fps> rate = ParseFps(c.text);
    ASSERT_EQ(rate.has_value(), c.rate.has_value()) << c.text;
    if (!rate) continue;
    EXPECT_EQ(rate->numerator, c.rate->numerator) << c.text;
    EXPECT_EQ(rate->denominator, c.rate->denominator) << c.text;
  }
}

}  // namespace
}  // namespace xsub::track
