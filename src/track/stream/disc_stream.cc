#include "track/stream/disc_stream.h"

#include "common/time.h"

namespace xsub::track {

std::string StreamPosition(uint64_t byteOffset, uint32_t ms) {
  return "byte " + std::to_string(byteOffset) + ", " + common::FormatClock(ms, 2);
}

}  // namespace xsub::track
