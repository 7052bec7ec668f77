// Writes code words into a field, most significant bit first: whole words at a time through a
// 64-bit accumulator instead of nibble by nibble.
#ifndef XSUB_SRC_CODEC_ENCODE_CODE_WRITER_H_
#define XSUB_SRC_CODEC_ENCODE_CODE_WRITER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/format/big_endian.h"
#include "codec/format/packet_format.h"

namespace xsub::codec {

struct CodeWord {
  uint32_t bits;
  uint32_t bitCount;  // 4, 8, 12 or 16
};

// The counted forms are n * 4 | colour behind enough zero nibbles that the first 2-bit group
// of the run is nonzero: 1 nibble for 1..3, 2 for 4..15, 3 for 16..63, 4 for 64..255. The
// colour goes in by OR, unmasked: a value of 4 or more changes the run bits, as the format
// rules say and stored packets rely on.
constexpr uint32_t CountedWordBits(uint32_t run) {
  return 4 * (1 + (run >= 4 ? 1 : 0) + (run >= 16 ? 1 : 0) + (run >= 64 ? 1 : 0));
}

struct CountedWordBitsTable {
  uint8_t bits[256];
  constexpr CountedWordBitsTable() : bits() {
    for (uint32_t run = 0; run < 256; ++run) bits[run] = static_cast<uint8_t>(CountedWordBits(run));
  }
};
inline constexpr CountedWordBitsTable kCountedWordBits;

// run: 1 to 255.
constexpr CodeWord CountedWord(uint32_t run, uint32_t color) {
  return {(run << 2) | color, kCountedWordBits.bits[run & 0xFF]};
}

// Fourteen zero bits, then the colour: the rest of the line.
constexpr CodeWord LineFillWord(uint32_t color) { return {color, 16}; }

// The writer keeps 8 bytes of room beyond the field: it stores completed bytes 8 at a time.
inline constexpr std::size_t kWideStoreSlack = 8;

// Every unit is a nibble. Up to 47 bits stay pending, which a later put or EndLine stores, each
// store 8 bytes wide once 48 or more bits are pending; so position() is exact only behind
// EndLine, and the bytes behind it may have been written.
class CodeWriter {
 public:
  explicit CodeWriter(uint8_t* out) : out_(out) {}

  // bitCount: a multiple of 4, from 4 to 16; bits holds nothing above it.
  void Put(uint64_t bits, uint32_t bitCount) {
    pending_ = (pending_ << bitCount) | bits;
    pendingBits_ += bitCount;
    if (pendingBits_ >= kWideBatchBits) StoreCompleteBytes();
  }
  void Put(CodeWord word) { Put(word.bits, word.bitCount); }

  // Sixteen nibbles at once, which Put cannot take behind pending bits.
  void Put64(uint64_t bits) {
    if (pendingBits_ >= 8) StoreCompleteBytes();
    if (pendingBits_ == 0) {
      StoreBigEndian64(out_, bits);
    } else {
      StoreBigEndian64(out_, (pending_ << 60) | (bits >> 4));
      pending_ = bits;  // its low nibble is the one pending now
    }
    out_ += 8;
  }

  // Every coded line starts on a byte boundary: a line with an odd nibble count gets a zero
  // pad nibble.
  void EndLine() {
    if (pendingBits_ % 8 != 0) Put(0, 4);
    if (pendingBits_ != 0) StoreCompleteBytes();
  }

  uint8_t* position() const { return out_; }

 private:
  // With 47 bits pending a put of 16 still fits the 64-bit accumulator.
  static constexpr uint32_t kWideBatchBits = 48;

  void StoreCompleteBytes() {
    // pendingBits_ is 8 to 63 here, so the shift is 1 to 56; the bytes behind the complete ones
    // are rewritten by the next store.
    const uint64_t aligned = pending_ << (64 - pendingBits_);
    StoreBigEndian64(out_, aligned);
    out_ += pendingBits_ / 8;
    pendingBits_ %= 8;
  }

  uint8_t* out_;
  uint64_t pending_ = 0;  // the low pendingBits_ bits are the next bits of the field
  uint32_t pendingBits_ = 0;
};

// A run of one colour, as the format's rules choose its words: the line-fill code only for more
// than 255 pixels that end the line; a longer run that stops before the line end goes in
// pieces of 255 and one word for the rest (the scan that follows a cut finds the same colour
// again, so cutting here writes the same words).
inline void PutRun(CodeWriter& writer, uint64_t run, uint32_t color, bool endsLine) {
  constexpr auto kLongest = static_cast<uint32_t>(kMaxCountedRun);
  if (endsLine && run > kLongest) {
    writer.Put(LineFillWord(color));
    return;
  }
  for (; run > kLongest; run -= kLongest) writer.Put(CountedWord(kLongest, color));
  writer.Put(CountedWord(static_cast<uint32_t>(run), color));
}

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_ENCODE_CODE_WRITER_H_
