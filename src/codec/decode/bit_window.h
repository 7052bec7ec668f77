// The field's bits from a position on, at the top of a register, for the decoder's unchecked
// loop.
#ifndef XSUB_SRC_CODEC_DECODE_BIT_WINDOW_H_
#define XSUB_SRC_CODEC_DECODE_BIT_WINDOW_H_

#include <cstdint>

#include "codec/format/big_endian.h"

namespace xsub::codec {

// Topped up from the next whole bytes before each group of words. The address of each load
// follows from the one before, not from the words decoded in between, so the loads start early
// and only a shift and an OR stand between one group of words and the next. Every load reads
// eight bytes from next(): the caller keeps them inside the field.
class BitWindow {
 public:
  BitWindow(const uint8_t* data, int64_t nibble) : data_(data), next_(data + (nibble >> 1)) {
    Refill();
    Take(4 * static_cast<uint32_t>(nibble & 1));
  }

  // After it, at least 56 bits are valid, and all 64 are the field's next bits: those past
  // the count were loaded too, and another load only ORs in the same bits again.
  void Refill() {
    bits_ |= LoadBigEndian64(next_) >> count_;
    next_ += (63 - count_) >> 3;
    count_ |= 56;
  }
  // bitCount: at most the valid bits.
  void Take(uint32_t bitCount) {
    bits_ <<= bitCount;
    count_ -= bitCount;
  }

  // A word of zeroBits + 4 bits, in two shifts: the one by 4 does not wait for the count of
  // leading zeros, so only one shift stands between that count and the next word.
  void TakeWord(uint32_t zeroBits) {
    bits_ = (bits_ << 4) << zeroBits;
    count_ -= zeroBits + 4;
  }

  uint64_t bits() const { return bits_; }
  uint32_t validBits() const { return count_; }
  // The nibble the window starts at, counted from data.
  int64_t nibble() const { return 2 * (next_ - data_) - count_ / 4; }
  // After a refill the window starts 14 or 15 nibbles before the next byte not counted whole:
  // the last byte that next byte may be for the window to start at or before nibble.
  static const uint8_t* NextLimit(const uint8_t* data, int64_t nibble) {
    return data + ((nibble + 14) >> 1);
  }
  // The first byte not counted whole, where the next load starts.
  const uint8_t* next() const { return next_; }

 private:
  const uint8_t* data_;
  const uint8_t* next_;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;  // the valid bits at the top of bits_; a multiple of 4
};

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_DECODE_BIT_WINDOW_H_
