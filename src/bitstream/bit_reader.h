// Big-endian bit fields and significant-bit counts over a host's byte buffer. The exported
// BitCopy and BitsUsed (bit_reader.cc) call ReadBitField and SignificantBitCount.
#ifndef XSUB_SRC_BITSTREAM_BIT_READER_H_
#define XSUB_SRC_BITSTREAM_BIT_READER_H_

#include <cstdint>

namespace xsub::bitstream {

// The bytes at offset .. offset + 3 as one unsigned number, the byte at offset most significant.
// Reads exactly those four bytes, at any alignment.
uint32_t ReadBigEndian32(const uint8_t* data, int32_t offset) noexcept;

// The bitCount (1..32) bits at *bitPos, most significant bit first, as an unsigned number with
// no sign extension; adds bitCount to *bitPos. The stream is read as 4-byte big-endian groups
// counted from data, and only the one or two groups holding the field are read. A bitCount of
// 0 returns 0 and leaves *bitPos alone; any other count outside 1..32 reads nothing, returns 0
// and still moves *bitPos by bitCount.
uint32_t ReadBitField(const uint8_t* data, int32_t* bitPos, int32_t bitCount) noexcept;

// 0 for 0, otherwise one more than the index of the highest set bit: 0 to 32.
int32_t SignificantBitCount(uint32_t value) noexcept;

}  // namespace xsub::bitstream

#endif  // XSUB_SRC_BITSTREAM_BIT_READER_H_
