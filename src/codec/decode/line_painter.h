// Puts the pixels of one decoded line into the host's bitmap. The line's pixel count says where
// the next pixel goes; the high nibble of a byte whose low nibble is still to come is kept in a
// register, so no byte of the bitmap is ever read back.
#ifndef XSUB_SRC_CODEC_DECODE_LINE_PAINTER_H_
#define XSUB_SRC_CODEC_DECODE_LINE_PAINTER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/decode/palette.h"
#include "codec/format/big_endian.h"

namespace xsub::codec {

// Pixel n of a line goes to the high nibble of byte start + n / 2 for an even n, the low one
// for an odd n; a line whose pixel count is odd leaves 0 in the low nibble of its last byte.
// Rows do not clip a line: it runs on into the next row if its runs go past its width, up to
// the bound. A line that starts outside [0, bound) draws nothing; one that reaches the bound
// stops there.
class LinePainter {
 public:
  LinePainter(uint8_t* bitmap, int64_t bound) : bitmap_(bitmap), bound_(bound) {}

  void StartLine(int64_t start) {
    start_ = start;
    pixels_ = 0;
    pendingHigh_ = 0;
    inside_ = start >= 0 && start < bound_;
  }

  // The pixel count up to which every byte of the line lies inside the bound and is written
  // by the line once it reaches its width: pixels 2k and 2k + 1 are both below the width.
  // Below 0 for a line that draws nothing.
  int64_t CertainPixels(int64_t width) const {
    if (!inside_) return -1;
    return std::min(width & ~int64_t{1}, 2 * (bound_ - start_));
  }

  // A run of pixels of one colour (pattern: its nibble sixteen times), drawn whole even past
  // the line's width, cut at the bound.
  void PaintRun(int64_t run, uint64_t pattern) {
    if (run <= 0) return;
    int64_t first = pixels_;
    pixels_ += run;
    if (!inside_) return;
    if (first % 2 != 0) {
      // Completes the byte the pixel before began.
      if (!Put(first / 2, static_cast<uint8_t>(pendingHigh_ | (pattern & 0x0F)))) return;
      ++first;
      --run;
    }
    const int64_t at = start_ + first / 2, pairs = run / 2;
    const int64_t room = bound_ - at;
    if (room <= 0) {
      inside_ = false;
      return;
    }
    std::memset(bitmap_ + at, static_cast<uint8_t>(pattern),
                static_cast<std::size_t>(std::min(pairs, room)));
    if (pairs >= room) inside_ = false;
    pendingHigh_ = pattern & 0xF0;
  }

  // Sixteen pixels, their nibbles in order from the top.
  void PaintSixteen(uint64_t pixels) {
    const int64_t first = pixels_;
    pixels_ += 16;
    if (!inside_) return;
    const int64_t at = start_ + first / 2, room = bound_ - at;
    const auto odd = static_cast<uint32_t>(first & 1);
    // On an odd count the first pixel completes the byte before, and the last one begins a
    // byte of its own.
    const uint64_t bytes =
        (pixels >> (4 * odd)) | ((uint64_t{pendingHigh_} << 56) & (0 - uint64_t{odd}));
    if (room >= 8) {
      StoreBigEndian64(bitmap_ + at, bytes);
    } else {
      for (int64_t i = 0; i < room; ++i)
        bitmap_[at + i] = static_cast<uint8_t>(bytes >> (56 - 8 * i));
      inside_ = false;
      return;
    }
    if (odd != 0) pendingHigh_ = static_cast<uint8_t>((pixels & 0x0F) << 4);
    if (room == 8 && odd == 0) inside_ = false;
  }

  // A line that is one run of width pixels, from its first pixel: the line-fill code there.
  void FillLine(int64_t width, uint64_t pattern) {
    if (inside_ && width > 0 && (width + 1) / 2 <= bound_ - start_) {
      uint8_t* const at = bitmap_ + start_;
      std::memset(at, static_cast<uint8_t>(pattern), static_cast<std::size_t>(width / 2));
      // An odd last pixel leaves 0 in the low nibble.
      if (width % 2 != 0) at[width / 2] = static_cast<uint8_t>(pattern & 0xF0);
      return;
    }
    PaintRun(width, pattern);
    EndLine();
  }

  // Stores the byte the line's last pixel began, its low nibble 0.
  void EndLine() {
    if (pixels_ % 2 != 0) Put(pixels_ / 2, pendingHigh_);
  }

  int64_t pixels() const { return pixels_; }

  // Where the line stands, for the unchecked loop (certain_runs.h) to go on from, and what it
  // hands back. Only for a line inside the bound.
  struct State {
    uint8_t* lineStart;
    uint64_t pixels;
    uint64_t pendingHigh;  // in the low byte: the high nibble of byte pixels / 2 when odd
  };
  State CurrentState() const {
    return {bitmap_ + start_, static_cast<uint64_t>(pixels_), pendingHigh_};
  }
  void ContinueFrom(const State& state) {
    pixels_ = static_cast<int64_t>(state.pixels);
    pendingHigh_ = static_cast<uint8_t>(state.pendingHigh);
  }

 private:
  // Byte `index` of the line, when it is inside the bound; false, and nothing more drawn on
  // this line, when it is not.
  bool Put(int64_t index, uint8_t value) {
    if (!inside_) return false;
    const int64_t at = start_ + index;
    if (at >= bound_) {
      inside_ = false;
      return false;
    }
    bitmap_[at] = value;
    return true;
  }

  uint8_t* bitmap_;
  int64_t bound_;
  int64_t start_ = 0;  // byte offset of the line's first byte from the bitmap's first byte
  int64_t pixels_ = 0;
  uint8_t pendingHigh_ = 0;
  bool inside_ = false;
};

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_DECODE_LINE_PAINTER_H_
