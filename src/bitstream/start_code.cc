#include "bitstream/start_code.h"

#include "bitstream/bit_reader.h"
#include "xsub.h"

namespace xsub::bitstream {

bool StartsWithPrefix(const uint8_t* data, int32_t position) noexcept {
  // The fourth byte is read with the other three but plays no part.
  return ReadBigEndian32(data, position) >> 8 == 0x000001;
}

int32_t FindStartCode(const uint8_t* data, int32_t* pos, int32_t last) noexcept {
  const int32_t start = *pos;
  if (start > last) return 0;
  // 64 bits, so that a last of INT32_MAX ends the loop instead of overflowing the position.
  for (int64_t position = start; position <= last; ++position) {
    if (StartsWithPrefix(data, static_cast<int32_t>(position))) {
      *pos = static_cast<int32_t>(position);
      return 1;
    }
  }
  // last + 1 in the host's 32-bit arithmetic: wraps when last is INT32_MAX.
  *pos = static_cast<int32_t>(static_cast<uint32_t>(last) + 1u);
  return 0;
}

}  // namespace xsub::bitstream

extern "C" XSUB_API int32_t XSUB_CALL ScanFrame(const uint8_t* data, int32_t* pos,
                                                int32_t last) noexcept {
  return xsub::bitstream::FindStartCode(data, pos, last);
}
