// From the palette to one index a pixel: each distinct value takes its cheapest choice, or, when
// dithering, a share of its pixels takes the second cheapest in an ordered pattern.
#ifndef XSUB_REDUCE_PIXEL_MAPPING_H_
#define XSUB_REDUCE_PIXEL_MAPPING_H_

#include <array>
#include <cstdint>
#include <vector>

#include "color_histogram.h"
#include "objective.h"

namespace xsub::reduce {

struct EntryChoice {
  std::array<int64_t, 4> costs{};  // of one pixel, for each index
  uint8_t nearest = 0;
  bool anchor = false;  // every best path gives its pixels nearest
  uint8_t second = 0;
  // Sixteenths of the pixels that take second (0 to 8), so that the two choices mixed come
  // closest to the original's look.
  uint8_t secondShare = 0;
};

std::vector<EntryChoice> ChooseEntries(const ColorHistogram& histogram, const Targets& targets,
                                       const Palette& palette, bool dither);

// Writes width * height indices, row after row, for an image counted into histogram. Without
// dithering each stretch of shown pixels takes the indices that minimise its error plus a charge
// for each change of index: a run that goes on codes shorter than one that is broken.
// Returns the indices 1 to 3 used, bit i for index i. indices must hold zeros on entry.
// positions holds the entry of each shown pixel, as ColorHistogram::Add gave them.
uint32_t MapPixels(const Image& image, const std::vector<uint32_t>& positions,
                   const std::vector<EntryChoice>& choices, bool dither, uint8_t* indices);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PIXEL_MAPPING_H_
