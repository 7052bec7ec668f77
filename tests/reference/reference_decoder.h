// A deliberately plain decoder, written straight from the drawing rules: the field is first
// split into its 2-bit groups by the literal ReadTwoBits, then each pixel is placed on its own. It
// is never shipped: tests, fuzzers and benchmarks compare GetSubBitmap against it, byte for byte.
#ifndef XSUB_TESTS_REFERENCE_REFERENCE_DECODER_H_
#define XSUB_TESTS_REFERENCE_REFERENCE_DECODER_H_

#include <cstdint>
#include <vector>

#include "reference/two_bit_reader.h"
#include "xsub.h"

namespace xsub::reference {

// The 2-bit groups of data[start, end), most significant first, as ReadTwoBits takes them one
// by one; none when start >= end. Group g lies in byte g / 4 of the field, so a line starts at a
// group number divisible by 4.
inline std::vector<int> ReferenceGroups(const uint8_t* data, int32_t start, int32_t end) {
  std::vector<int> groups;
  uint8_t pairIndex = kByteAligned;
  int32_t currentByte = 0, bytePos = start;
  for (int64_t group = 0; group < 4 * (int64_t{end} - start); ++group) {
    groups.push_back(ReadTwoBits(data, &pairIndex, &currentByte, &bytePos));
  }
  return groups;
}

inline int32_t ReferenceBackgroundIndex(const uint8_t shown[4]) {
  if (shown[0] == 0) return 0;
  if (shown[1] == 0) return 1;
  if (shown[2] == 0) return 2;
  if (shown[3] == 0) return 3;
  return 0;
}

struct ReferenceWord {
  bool complete;  // false: the field's groups ran out inside the word
  bool lineFill;
  int64_t run;
  int index;
};

// The word at groups[*next], which *next then passes.
inline ReferenceWord ReferenceReadWord(const std::vector<int>& groups, std::size_t* next) {
  const auto take = [&](int* group) {
    if (*next >= groups.size()) return false;
    *group = groups[(*next)++];
    return true;
  };
  int group = 0;
  int zeros = 0;
  for (;;) {
    if (!take(&group)) return {false, false, 0, 0};
    if (group != 0 || zeros == 7) break;
    ++zeros;
  }
  if (zeros == 7) return {true, true, 0, group};
  int64_t run = group;
  for (int i = 0; i < zeros; ++i) {
    if (!take(&group)) return {false, false, 0, 0};
    run = run * 4 + group;
  }
  int index = 0;
  if (!take(&index)) return {false, false, 0, 0};
  return {true, false, run, index};
}

// Pixel n of a line that starts at byte lineStart goes to byte lineStart + n / 2, high nibble
// for an even n. Once a pixel misses the bitmap no later pixel of the line is written: a line
// that starts before the bitmap draws nothing, one that crosses the bound stops there.
inline bool ReferencePutPixel(uint8_t* bitmap, int64_t bound, int64_t lineStart, int64_t n,
                              int color) {
  const int64_t at = lineStart + n / 2;
  if (lineStart < 0 || at >= bound) return false;
  if (n % 2 == 0) {
    bitmap[at] = static_cast<uint8_t>(color << 4);
  } else {
    bitmap[at] = static_cast<uint8_t>(bitmap[at] | color);
  }
  return true;
}

// What GetSubBitmap does, the same decisions included: a word cut off by the end of its
// field ends the field and draws nothing; geometry in 64 bits; a bound <= 0 draws nothing.
inline void ReferenceDecode(SubBitmapInfo* info) {
  const int32_t background = ReferenceBackgroundIndex(info->colorShown);
  info->backgroundIndex = background;
  int drawn[4];
  for (int i = 0; i < 4; ++i) drawn[i] = info->colorShown[i] == 0 ? 0 : i == 0 ? background : i;

  const int64_t stride = int64_t{info->bitmapWidth} / 2;
  const int64_t bound = int64_t{info->bitmapWidth} * int64_t{info->bitmapHeight} / 2;
  const int64_t origin = int64_t{info->top} * stride + int64_t{info->left} / 2;
  if (bound <= 0) return;

  const int32_t starts[2] = {info->topFieldStart, info->bottomFieldStart};
  const int32_t ends[2] = {info->bottomFieldStart, info->dataEnd};
  for (int field = 0; field < 2; ++field) {
    const std::vector<int> groups = ReferenceGroups(info->rleData, starts[field], ends[field]);
    std::size_t next = 0;
    bool dataLeft = true;
    for (int64_t line = field; dataLeft && line < info->height; line += 2) {
      const int64_t lineStart = origin + line * stride;
      int64_t n = 0;
      bool lineEnded = false;
      while (!lineEnded) {
        if (next >= groups.size()) {
          dataLeft = false;
          break;
        }
        const ReferenceWord word = ReferenceReadWord(groups, &next);
        if (!word.complete) {
          dataLeft = false;
          break;
        }
        const int64_t run = word.lineFill ? info->width - n : word.run;
        for (int64_t k = 0; k < run; ++k) {
          if (!ReferencePutPixel(info->bitmap, bound, lineStart, n + k, drawn[word.index])) break;
        }
        if (run > 0) n += run;
        lineEnded = word.lineFill || n >= info->width;
      }
      next = (next + 3) / 4 * 4;
      if (next >= groups.size()) dataLeft = false;
    }
  }
}

}  // namespace xsub::reference

#endif  // XSUB_TESTS_REFERENCE_REFERENCE_DECODER_H_
