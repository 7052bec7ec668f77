// The two interlaced fields of a subpicture unit, each a run-length code of 2-bit indices in
// codes of 4 to 16 bits, the top field holding the even lines and the bottom field the odd ones.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_RLE_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_RLE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "track/base/fault.h"

namespace xsub::track {

struct VobSubFields {
  uint32_t top = 0;  // offsets in the unit
  uint32_t bottom = 0;
  uint32_t end = 0;  // where the pixel data ends: the first control sequence
};

// Decodes width x height indices (0 to 3, one a byte). Returns why it cannot: a field outside
// the pixel data, a run past its line's end, a field whose code ends before its last line. A
// field shorter than one byte a line is refused before anything is allocated.
MaybeFault DecodeVobSubFields(std::span<const uint8_t> unit, const VobSubFields& fields,
                              int32_t width, int32_t height, std::vector<uint8_t>& indices);

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_RLE_H_
