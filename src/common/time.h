// Times as people read them: h:mm:ss.mmm, up to the last millisecond a packet's timestamp holds
// (xsub::kMaxTimeMs, 99:59:59.999).
#ifndef XSUB_COMMON_TIME_H_
#define XSUB_COMMON_TIME_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "xsub.hpp"

namespace xsub::common {

// "h:mm:ss.mmm", with at least hourDigits digits of hours ("0:01:02.003", or "00:01:02.003" for
// two).
inline std::string FormatClock(uint32_t ms, int hourDigits = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*u:%02u:%02u.%03u", hourDigits, ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// Why a time past xsub::kMaxTimeMs is refused, the end of every reader's message about one.
inline constexpr char kTimesUpTo[] = "packets hold times up to 99:59:59.999";
inline constexpr char kHundredHoursOrMore[] =
    "100 hours or more; packets hold times up to 99:59:59.999";
static_assert(kMaxTimeMs == ((99u * 60u + 59u) * 60u + 59u) * 1000u + 999u,
              "the messages above name the last time a packet holds");

}  // namespace xsub::common

#endif  // XSUB_COMMON_TIME_H_
