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

}  // namespace xsub::common

#endif  // XSUB_COMMON_TIME_H_
