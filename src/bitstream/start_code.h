// The search for the start-code prefix 00 00 01 of MPEG-family streams in a host's buffer.
#ifndef XSUB_SRC_BITSTREAM_START_CODE_H_
#define XSUB_SRC_BITSTREAM_START_CODE_H_

#include <cstdint>

namespace xsub::bitstream {

// Whether the bytes at position are 00 00 01. Reads the four bytes position .. position + 3.
bool StartsWithPrefix(const uint8_t* data, int32_t position) noexcept;

// Probes *pos, *pos + 1, ... up to last (signed, inclusive). On a find returns 1 with *pos on
// the prefix's first 00; otherwise returns 0 with *pos at last + 1, or unchanged when it was
// already beyond last (then nothing is read). Reads no byte beyond last + 3.
int32_t FindStartCode(const uint8_t* data, int32_t* pos, int32_t last) noexcept;

}  // namespace xsub::bitstream

#endif  // XSUB_SRC_BITSTREAM_START_CODE_H_
