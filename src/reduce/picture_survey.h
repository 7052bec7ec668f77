// What one pass over a picture learns for everything after it: the histogram of its distinct
// values, which of them fill areas of their own, and which lie beside which in a line. Each
// later step works from these counts, so that only the final mapping reads the pixels again.
#ifndef XSUB_REDUCE_PICTURE_SURVEY_H_
#define XSUB_REDUCE_PICTURE_SURVEY_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "reduce/color_histogram.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {

// Pixels of two distinct values side by side in a line, counted; low < high.
struct NeighbourPair {
  uint32_t low = 0;
  uint32_t high = 0;
  uint64_t sides = 0;
};

struct PictureSurvey {
  ColorHistogram histogram;
  // For each entry, its pixels that hold the same value as a neighbour in the line and one in
  // the column: a corner of a square of one value, which blends along an edge never make.
  std::vector<uint64_t> interior;
  // For each entry, its neighbours in the line that show nothing.
  std::vector<uint64_t> transparentSides;
  // In no order that means anything: what uses them sums over them.
  std::vector<NeighbourPair> pairs;
};

// Pixels of one value side by side in a line: where they lie, and their entry.
struct Stretch {
  uint32_t entry = 0;
  uint16_t x = 0;  // a packet's width fits 16 bits
  uint16_t length = 0;
};

// Where each stretch of an RGBA picture lies, so that the mapping need not look values up again:
// the stretches of its shown pixels, row after row, left to right, and where each row's begin.
struct Stretches {
  std::vector<Stretch> all;
  std::vector<uint32_t> firstOfRow;  // into all, for each row and one past the last

  void Clear() {
    all.clear();
    firstOfRow.clear();
  }
};

// Surveys an image that passed CheckImage, noting where its stretches lie.
PictureSurvey SurveyRgba(const Image& image, Stretches& stretches);

// The entry of a pixel that shows nothing (see indexed_survey.h for palette indices).
inline constexpr uint32_t kNoEntry = UINT32_MAX;

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PICTURE_SURVEY_H_
