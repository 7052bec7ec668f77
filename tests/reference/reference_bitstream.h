// Deliberately plain bit-stream helpers, written straight from the rules one bit or one byte at
// a time. They are never shipped: tests, fuzzers and benchmarks compare BitCopy, BitsUsed and
// ScanFrame against them. Only valid arguments: bitCount 0..32, positions not negative.
#ifndef XSUB_TESTS_REFERENCE_REFERENCE_BITSTREAM_H_
#define XSUB_TESTS_REFERENCE_REFERENCE_BITSTREAM_H_

#include <cstdint>

namespace xsub::reference {

// Bit position p is bit 7 - p % 8 of byte p / 8. Reads only the bytes holding the field's bits.
inline uint32_t ReferenceBitCopy(const uint8_t* data, int32_t* bitPos, int32_t bitCount) {
  uint32_t value = 0;
  for (int64_t i = 0; i < bitCount; ++i) {
    const int64_t bit = int64_t{*bitPos} + i;
    const uint32_t bitValue = (data[bit / 8] >> (7 - bit % 8)) & 1u;
    value = (value << 1) | bitValue;
  }
  *bitPos = static_cast<int32_t>(int64_t{*bitPos} + bitCount);
  return value;
}

inline int32_t ReferenceBitsUsed(uint32_t value) {
  int32_t count = 0;
  while (value != 0) {
    value >>= 1;
    ++count;
  }
  return count;
}

// Probes every position from *pos to last, byte by byte, reading at most the three bytes of a
// probe: never beyond last + 2, so within the last + 4 bytes that the caller guarantees.
inline int32_t ReferenceScanFrame(const uint8_t* data, int32_t* pos, int32_t last) {
  if (*pos > last) return 0;
  for (int64_t p = *pos; p <= last; ++p) {
    if (data[p] == 0x00 && data[p + 1] == 0x00 && data[p + 2] == 0x01) {
      *pos = static_cast<int32_t>(p);
      return 1;
    }
  }
  *pos = static_cast<int32_t>(int64_t{last} + 1);
  return 0;
}

}  // namespace xsub::reference

#endif  // XSUB_TESTS_REFERENCE_REFERENCE_BITSTREAM_H_
