// The decoder's reader in its literal form: the coded data one 2-bit group at a time, as the
// format's rules describe it. The library's decoder takes whole code words from a 64-bit window
// instead (codec/decode/); the reference decoder reads its groups with this one, so the
// differential tests hold the two equal on every bitmap.
#ifndef XSUB_TESTS_REFERENCE_TWO_BIT_READER_H_
#define XSUB_TESTS_REFERENCE_TWO_BIT_READER_H_

#include <cstdint>

namespace xsub::reference {

// pairIndex value in which no group of currentByte is left: the next read loads a new byte.
inline constexpr uint8_t kByteAligned = 4;

// Returns the next 2-bit group (0..3) of data, the groups of a byte most significant first.
// *pairIndex says which group of *currentByte was taken last; at 3 or more the byte at
// data + *bytePos is loaded and *bytePos moves on. The caller ensures that byte may be read.
inline int32_t ReadTwoBits(const uint8_t* data, uint8_t* pairIndex, int32_t* currentByte,
                           int32_t* bytePos) {
  if (*pairIndex < 3) {
    *pairIndex = static_cast<uint8_t>(*pairIndex + 1);
  } else {
    *pairIndex = 0;
    *currentByte = data[*bytePos];
    ++*bytePos;
  }
  return (*currentByte >> (6 - 2 * *pairIndex)) & 3;
}

}  // namespace xsub::reference

#endif  // XSUB_TESTS_REFERENCE_TWO_BIT_READER_H_
