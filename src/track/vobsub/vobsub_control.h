// The control sequences of a subpicture unit: when it starts and stops, whether it is forced,
// the colour and contrast of its four indices, its display area and where its two fields are.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_CONTROL_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_CONTROL_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "track/base/fault.h"

namespace xsub::track {

struct VobSubArea {
  int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // inclusive
};

struct VobSubControl {
  // Dates in units of 1024 / 90000 s after the unit's time.
  std::optional<uint32_t> startDate;
  std::optional<uint32_t> stopDate;
  bool forced = false;
  std::array<uint8_t, 4> colors{0, 1, 2, 3};    // palette entries of indices 0 to 3
  std::array<uint8_t, 4> alpha{0, 15, 15, 15};  // 0 transparent, 15 opaque
  std::optional<VobSubArea> area;
  std::optional<uint32_t> topField;  // offsets of the fields' pixel data in the unit
  std::optional<uint32_t> bottomField;
  uint32_t pixelDataEnd = 0;   // the first control sequence's offset
  bool colourChanges = false;  // a change of colour or contrast within the area was passed over
};

// Returns why the unit's control sequences cannot be read.
MaybeFault ReadVobSubControl(std::span<const uint8_t> unit, VobSubControl& control);

// A date in milliseconds, to the nearest.
uint32_t VobSubDateMs(uint32_t date);

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_CONTROL_H_
