// A subpicture unit as a language track's planning holds it: what its pack gives, read once
// however many index lines name it, and the times one line gives it.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_UNIT_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_UNIT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "track/base/fault.h"
#include "track/vobsub/vobsub_control.h"
#include "track/vobsub/vobsub_picture.h"

namespace xsub::track {

// Encoders that know no end write the largest stop date (745.6 s).
inline constexpr uint32_t kVobSubNoEndDate = 0xFFFF;

struct VobSubReadUnit {
  std::vector<uint8_t> bytes;
  VobSubControl control;
  VobSubInks inks;
  // Why it cannot be shown (bytes are then let go), at its byte of the .sub: where the stream
  // fails, or else the unit's pack.
  MaybeFault fault;
  bool outsideFrame = false;  // the fault: its area reaches outside the frame
};

struct VobSubPlannedUnit {
  std::shared_ptr<const VobSubReadUnit> read;
  uint64_t filepos = 0;
  uint32_t startMs = 0;
  std::optional<uint32_t> stopMs;  // none: shown until the next unit, at most kOpenEndCapMs
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_UNIT_H_
