// Puts the pixels of one decoded line into the host's bitmap sixteen at a time: each group of
// sixteen pixels (eight bytes) is built in a register and stored once it is complete, so a run
// of a few pixels costs a few register operations instead of a store of its own.
#ifndef XSUB_SRC_CODEC_LINE_PAINTER_H_
#define XSUB_SRC_CODEC_LINE_PAINTER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/big_endian.h"

namespace xsub::codec {

inline constexpr uint64_t kEveryNibble = 0x1111111111111111;

// The top `pixels` nibbles of a group (0 to 15).
constexpr uint64_t FirstPixels(uint64_t pixels) { return ~(~uint64_t{0} >> (4 * pixels)); }

// The group's first `pixels` nibbles kept, the rest taken from pattern.
constexpr uint64_t Blend(uint64_t group, uint64_t pattern, uint64_t pixels) {
  const uint64_t kept = FirstPixels(pixels);
  return (group & kept) | (pattern & ~kept);
}

// Pixel n of a line goes to the high nibble of byte start + n / 2 for an even n, the low one
// for an odd n; a line whose pixel count is odd leaves 0 in the low nibble of its last byte.
// Rows do not clip a line: it runs on into the next row if its runs go past its width, up to
// the bound. A line that starts outside [0, bound) draws nothing; one that reaches the bound
// stops there.
//
// The group in progress starts at byte pos_ and has fill_ pixels set; its other nibbles hold
// leftovers of the last run, which the next run or the line's end replaces.
class LinePainter {
 public:
  LinePainter(uint8_t* bitmap, int64_t bound) : bitmap_(bitmap), bound_(bound) {}

  void StartLine(int64_t start) {
    start_ = start;
    pos_ = start;
    pixels_ = 0;
    fill_ = 0;
    group_ = 0;
    inside_ = start >= 0 && start < bound_;
  }

  // The pixel count up to which every byte of the line lies inside the bound and is written
  // by the line once it reaches its width: pixels 2k and 2k + 1 are both below the width.
  // Below 0 for a line that draws nothing.
  int64_t CertainPixels(int64_t width) const {
    if (!inside_) return -1;
    return std::min(width & ~int64_t{1}, 2 * (bound_ - pos_));
  }

  // A run of pixels of one colour (pattern: its nibble sixteen times), drawn whole even past
  // the line's width, cut at the bound. Nothing is stored but completed groups.
  void PaintRun(int64_t run, uint64_t pattern) {
    if (run <= 0) return;
    pixels_ += run;
    if (!inside_) return;
    group_ = Blend(group_, pattern, fill_);
    const auto total = static_cast<int64_t>(fill_) + run;
    if (total < 16) {
      fill_ = static_cast<uint64_t>(total);
      return;
    }
    PutBytes(group_, 8);
    if (total >= 32) FillBytes(static_cast<uint8_t>(pattern), 8 * ((total >> 4) - 1));
    group_ = pattern;
    fill_ = static_cast<uint64_t>(total & 15);
  }

  // A line that is one run of width pixels, from its first pixel: the line-fill code there.
  void FillLine(int64_t width, uint64_t pattern) {
    if (inside_ && width > 0 && (width + 1) / 2 <= bound_ - pos_) {
      uint8_t* const at = bitmap_ + pos_;
      std::memset(at, static_cast<uint8_t>(pattern), static_cast<std::size_t>(width / 2));
      // An odd last pixel leaves 0 in the low nibble.
      if (width % 2 != 0) at[width / 2] = static_cast<uint8_t>(pattern & 0xF0);
      return;
    }
    PaintRun(width, pattern);
    EndLine();
  }

  // Sixteen pixels, their nibbles in order from the top.
  void PaintSixteen(uint64_t pixels) {
    pixels_ += 16;
    if (!inside_) return;
    PutBytes((group_ & FirstPixels(fill_)) | (pixels >> (4 * fill_)), 8);
    group_ = (pixels << (60 - 4 * fill_)) << 4;
  }

  // Stores what the group in progress holds, its last byte's low nibble 0 when the line's
  // pixel count is odd.
  void EndLine() {
    if (fill_ != 0) PutBytes(group_ & FirstPixels(fill_), static_cast<int64_t>(fill_ + 1) / 2);
    fill_ = 0;
  }

  int64_t pixels() const { return pixels_; }

  // The state the unchecked loop takes over and hands back (see DrawCertainRuns): the line's
  // pixel count is 2 * (out - lineStart) + fill there. Only for a line inside the bound.
  struct State {
    uint8_t* lineStart;
    uint8_t* out;  // the group in progress
    uint64_t group;
    uint64_t fill;
  };
  State Take() const { return {bitmap_ + start_, bitmap_ + pos_, group_, fill_}; }
  void Give(const State& state) {
    pos_ = state.out - bitmap_;
    pixels_ = 2 * (state.out - state.lineStart) + static_cast<int64_t>(state.fill);
    group_ = state.group;
    fill_ = state.fill;
  }

 private:
  // The first `count` bytes (1 to 8) of the big-endian group at pos_, as far as the bound.
  void PutBytes(uint64_t group, int64_t count) {
    if (!inside_) return;
    uint8_t* const at = bitmap_ + pos_;
    const int64_t room = bound_ - pos_;
    if (count == 8 && room >= 8) {
      StoreBigEndian64(at, group);
    } else {
      uint8_t bytes[8];
      StoreBigEndian64(bytes, group);
      const auto n = static_cast<std::size_t>(std::min(count, room));
      // Stores that overlap within [at, at + n): no byte outside is touched.
      if (n >= 4) {
        std::memcpy(at, bytes, 4);
        std::memcpy(at + n - 4, bytes + n - 4, 4);
      } else {
        at[0] = bytes[0];
        at[n / 2] = bytes[n / 2];
        at[n - 1] = bytes[n - 1];
      }
    }
    Advance(count);
  }

  void FillBytes(uint8_t value, int64_t count) {
    if (!inside_) return;
    std::memset(bitmap_ + pos_, value, static_cast<std::size_t>(std::min(count, bound_ - pos_)));
    Advance(count);
  }

  void Advance(int64_t count) {
    pos_ += count;
    inside_ = pos_ < bound_;
  }

  uint8_t* bitmap_;
  int64_t bound_;
  int64_t start_ = 0;  // byte offset of the line's first byte from the bitmap's first byte
  int64_t pos_ = 0;    // byte offset of the group in progress from the bitmap's first byte
  int64_t pixels_ = 0;
  uint64_t group_ = 0;
  uint64_t fill_ = 0;
  bool inside_ = false;
};

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_LINE_PAINTER_H_
