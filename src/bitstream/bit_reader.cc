#include "bitstream/bit_reader.h"

#include <bit>

#include "xsub.h"

namespace xsub::bitstream {
namespace {

constexpr int32_t kGroupBits = 32;
constexpr int32_t kGroupBytes = 4;

// Positions near the top of the 32-bit range wrap as the host's own 32-bit arithmetic would,
// instead of overflowing a signed addition.
int32_t AdvancedPosition(int32_t position, int32_t bitCount) {
  return static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(bitCount));
}

}  // namespace

uint32_t ReadBigEndian32(const uint8_t* data, int32_t offset) noexcept {
  // Byte by byte: data need not be aligned, and each byte enters unsigned.
  const uint8_t* const at = data + offset;
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) |
         uint32_t{at[3]};
}

uint32_t ReadBitField(const uint8_t* data, int32_t* bitPos, int32_t bitCount) noexcept {
  const int32_t position = *bitPos;
  *bitPos = AdvancedPosition(position, bitCount);
  // Out-of-contract counts touch no memory, so no shift below ever sees a count outside 0..31.
  if (bitCount < 1 || bitCount > kGroupBits) return 0;

  // For a valid (non-negative) position these are position / 32 and position % 32; the shift
  // and mask keep a negative one from producing a negative shift count.
  const int32_t groupOffset = (position >> 5) * kGroupBytes;
  const int32_t bitOffset = position & (kGroupBits - 1);
  // Bits of the group left after the field; negative when the field runs on into the next group.
  const int32_t bitsAfterField = kGroupBits - (bitOffset + bitCount);

  const uint32_t group = ReadBigEndian32(data, groupOffset);
  const uint32_t head = (group << bitOffset) >> (kGroupBits - bitCount);
  // A field ending on the group's last bit is whole here: the next group may lie beyond the
  // caller's buffer.
  if (bitsAfterField >= 0) return head;
  const uint32_t next = ReadBigEndian32(data, groupOffset + kGroupBytes);
  return head | (next >> (kGroupBits + bitsAfterField));
}

int32_t SignificantBitCount(uint32_t value) noexcept {
  return static_cast<int32_t>(std::bit_width(value));
}

}  // namespace xsub::bitstream

extern "C" XSUB_API uint32_t XSUB_CALL BitCopy(const uint8_t* data, int32_t* bitPos,
                                               int32_t bitCount) noexcept {
  return xsub::bitstream::ReadBitField(data, bitPos, bitCount);
}

extern "C" XSUB_API int32_t XSUB_CALL BitsUsed(uint32_t value) noexcept {
  return xsub::bitstream::SignificantBitCount(value);
}
