// The MPEG-2 program stream of a .sub: packs, and in them the private stream 1 packets whose
// pieces, in order, make up one subpicture unit of a chosen track.
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_STREAM_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_STREAM_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "track/base/fault.h"

namespace xsub::track {

struct SubpictureUnit {
  std::vector<uint8_t> bytes;  // the whole unit, its size field first
  uint32_t pts = 0;            // 90 kHz, of its first packet
};

// Reassembles the unit of track (0 to 31) whose first packet is in the pack at filepos. Returns
// why it cannot: no pack there, a packet that overruns the stream, a unit cut short by the
// stream's end, or pieces out of order (a first piece without a PTS, a new unit before this one
// is complete).
MaybeFault ReadSubpictureUnit(std::span<const uint8_t> stream, uint64_t filepos, int32_t track,
                              SubpictureUnit& unit);

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_STREAM_H_
