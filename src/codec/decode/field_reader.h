// The coded bytes of one field, read a code word at a time by the checked loop of the decoder.
#ifndef XSUB_SRC_CODEC_DECODE_FIELD_READER_H_
#define XSUB_SRC_CODEC_DECODE_FIELD_READER_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/format/big_endian.h"

namespace xsub::codec {

// Seven zero groups start the line-fill code; fewer start a counted run of 2 * (z + 1) bits.
inline constexpr int32_t kLineFillZeroGroups = 7;

// The bytes [start, end) of the data. Every word is a whole number of nibbles (2 z + 2 groups
// for z zero groups, 8 for the line-fill code) and every line starts on a byte, so words always
// start on a nibble; a position counts nibbles. Nothing at or past end is ever loaded: for the
// top field that is the bottom field's, for the bottom field the host need not own it.
class FieldReader {
 public:
  FieldReader(const uint8_t* data, int32_t start, int32_t end)
      : data_(data), nibble_(2 * int64_t{start}), end_(2 * int64_t{end}) {}

  // Whether unread groups remain: a byte of the field not yet loaded, or the low half of one
  // whose high half was read.
  bool HasGroup() const { return nibble_ < end_; }
  int64_t NibblesLeft() const { return end_ - nibble_; }

  // The 16 nibbles from the position on, the first in the top bits; those past the field's
  // end read as 0.
  uint64_t Peek() const {
    const int64_t byte = nibble_ >> 1;
    const auto halfByte = static_cast<uint32_t>(nibble_ & 1);
    if (byte + 9 <= (end_ >> 1)) return Join(data_ + byte, halfByte);
    uint8_t tail[9] = {};
    std::memcpy(tail, data_ + byte, static_cast<std::size_t>((end_ >> 1) - byte));
    return Join(tail, halfByte);
  }

  // The 16 nibbles from the high (halfByte 0) or low (1) half of at[0] on; reads at[0..8].
  static uint64_t Join(const uint8_t* at, uint32_t halfByte) {
    const uint64_t first = LoadBigEndian64(at);
    const uint64_t ninth = at[8] >> 4;
    return (first << (4 * halfByte)) | (ninth & (0 - uint64_t{halfByte}));
  }

  void Skip(int64_t nibbles) { nibble_ += nibbles; }

  const uint8_t* data() const { return data_; }
  int64_t nibble() const { return nibble_; }
  int64_t end() const { return end_; }

  // Every coded line starts on a byte boundary, so skip the pad nibble that may end this one.
  void AlignToByte() { nibble_ = (nibble_ + 1) & ~int64_t{1}; }

 private:
  const uint8_t* data_;
  int64_t nibble_;
  int64_t end_;
};

struct DecodedWord {
  int64_t run;  // pixels; not used by the line-fill code
  int32_t index;
  bool fillsLine;
  int32_t nibbles;
};

// The word at the top of bits. Its zero groups at the start, z (at most 7), say everything:
// z < 7 is a run of 2 (z + 1) bits after them and the index behind it, 4 (z + 1) bits in all;
// z = 7 is the line-fill code, whose eighth group is the index even when it is 0.
inline DecodedWord DecodeWord(uint64_t bits) {
  const auto top = static_cast<uint32_t>(bits >> 32);
  const int32_t zeroGroups = std::min(std::countl_zero(top) / 2, kLineFillZeroGroups);
  if (zeroGroups == kLineFillZeroGroups) {
    return {0, static_cast<int32_t>(top >> 16) & 3, true, 4};
  }
  const int32_t runBits = 2 * (zeroGroups + 1);
  const int32_t wordBits = 2 * runBits;
  const auto run = static_cast<int32_t>((top >> (32 - 2 * zeroGroups - runBits)) &
                                        ((uint32_t{1} << runBits) - 1));
  return {run, static_cast<int32_t>(top >> (32 - wordBits)) & 3, false, wordBits / 4};
}

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_DECODE_FIELD_READER_H_
