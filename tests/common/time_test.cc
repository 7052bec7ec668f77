#include "common/time.h"

#include <gtest/gtest.h>

namespace xsub::common {
namespace {

TEST(CommonTime, WritesClockTimesWithTheHourDigitsAsked) {
  const struct {
    uint32_t ms;
    int hourDigits;
    const char* text;
  } cases[] = {
      {0, 1, "0:00:00.000"},      {62003, 1, "0:01:02.003"},       {3723004, 1, "1:02:03.004"},
      {62003, 2, "00:01:02.003"}, {kMaxTimeMs, 1, "99:59:59.999"}, {kMaxTimeMs, 2, "99:59:59.999"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatClock(c.ms, c.hourDigits), c.text) << c.ms;
}

TEST(CommonTime, TheLastPacketTimeIsJustUnderOneHundredHours) { EXPECT_EQ(kMaxTimeMs, 359999999u); }

}  // namespace
}  // namespace xsub::common
