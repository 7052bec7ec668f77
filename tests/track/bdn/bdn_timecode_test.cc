#include <gtest/gtest.h>

#include "track/bdn/timecode.h"

namespace xsub::track {
namespace {

FrameRate Rate(const char* text, bool dropFrame = false) {
  const std::optional<FrameRate> rate = ParseFrameRate(text, dropFrame);
  EXPECT_TRUE(rate.has_value()) << text;
  return rate.value_or(FrameRate{});
}

TEST(BdnTimecode, CountsFramesAtEachRate) {
  const struct {
    const char* rate;
    bool dropFrame;
    const char* timecode;
    std::optional<int64_t> frame;
  } cases[] = {
      {"25", false, "00:00:01:00", 25},
      {"25", false, "01:00:00:00", 90000},
      {"25", false, "00:00:00:25", std::nullopt},  // FF counts to 24
      {"23.976", false, "00:00:01:00", 24},
      {"29.97", false, "00:01:00:00", 1800},
      // Drop-frame skips 00 and 01 at each minute but every tenth.
      {"29.97", true, "00:00:59;29", 1799},
      {"29.97", true, "00:01:00;02", 1800},
      {"29.97", true, "00:01:00:02", 1800},
      {"29.97", true, "00:01:00;00", std::nullopt},
      {"29.97", true, "00:01:00;01", std::nullopt},
      {"29.97", true, "00:10:00;00", 17982},
      {"29.97", true, "01:00:00;00", 107892},
      {"59.94", true, "00:01:00;04", 3600},
      {"59.94", true, "00:01:00;03", std::nullopt},
      {"25", false, "00:00:01", std::nullopt},
      {"25", false, "00:00:01:00 ", std::nullopt},
      {"25", false, "0a:00:01:00", std::nullopt},
      {"25", false, "00:60:00:00", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseTimecode(c.timecode, Rate(c.rate, c.dropFrame)), c.frame)
        << c.timecode << " at " << c.rate << (c.dropFrame ? " drop-frame" : "");
  }
}

TEST(BdnTimecode, WritesTheNumbersItReads) {
  const struct {
    const char* rate;
    bool dropFrame;
    int64_t frame;
    const char* timecode;
  } cases[] = {
      {"25", false, 90001, "01:00:00:01"},   {"29.97", true, 1799, "00:00:59:29"},
      {"29.97", true, 1800, "00:01:00:02"},  {"29.97", true, 17982, "00:10:00:00"},
      {"29.97", true, 17981, "00:09:59:29"}, {"59.94", true, 3600, "00:01:00:04"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimecode(c.frame, Rate(c.rate, c.dropFrame)), c.timecode) << c.frame;
  }
  // Every frame of the first hour and a bit comes back as itself.
  for (const char* rate : {"29.97", "59.94"}) {
    const FrameRate dropFrame = Rate(rate, true);
    for (int64_t frame = 0; frame < 240000; frame += 7) {
      ASSERT_EQ(ParseTimecode(FormatTimecode(frame, dropFrame), dropFrame), frame) << rate;
    }
  }
}

TEST(BdnTimecode, KeepsEveryFrameThroughMilliseconds) {
  EXPECT_EQ(FrameToMs(24, Rate("23.976")), 1001);
  EXPECT_EQ(FrameToMs(1, Rate("23.976")), 42);  // 41.708 rounded
  EXPECT_EQ(FrameToMs(25, Rate("25")), 1000);
  EXPECT_EQ(MsToFrame(1001, Rate("23.976")), 24);
  for (const char* rate : {"23.976", "24", "25", "29.97", "30", "50", "59.94", "60"}) {
    const FrameRate frameRate = Rate(rate);
    for (int64_t frame = 0; frame < 500000; frame += 13) {
      ASSERT_EQ(MsToFrame(FrameToMs(frame, frameRate), frameRate), frame) << rate;
    }
  }
}

TEST(BdnTimecode, KnowsTheRatesInUse) {
  EXPECT_EQ(Rate("29.970").numerator, 30000);
  EXPECT_EQ(Rate("25.000").numerator, 25);
  EXPECT_FALSE(ParseFrameRate("26", false));
  EXPECT_FALSE(ParseFrameRate("25", true));  // drop-frame only at 29.97 and 59.94
  EXPECT_FALSE(ParseFrameRate("23.976", true));
  EXPECT_FALSE(ParseFrameRate("", false));
  EXPECT_FALSE(ParseFrameRate("25fps", false));
  EXPECT_EQ(FrameRateText(Rate("59.94", true)), "59.94");
}

}  // namespace
}  // namespace xsub::track
