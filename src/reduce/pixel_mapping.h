// From the palette to one index a pixel: each distinct value takes its cheapest choice, or, when
// dithering, a share of its pixels takes the second cheapest in an ordered pattern.
#ifndef XSUB_REDUCE_PIXEL_MAPPING_H_
#define XSUB_REDUCE_PIXEL_MAPPING_H_

#include <cstdint>
#include <vector>

#include "color_histogram.h"
#include "objective.h"

namespace xsub::reduce {

struct EntryChoice {
  uint8_t nearest = 0;
  uint8_t second = 0;
  // Sixteenths of the pixels that take second (0 to 8), so that the two choices mixed come
  // closest to the original's look.
  uint8_t secondShare = 0;
};

std::vector<EntryChoice> ChooseEntries(const ColorHistogram& histogram, const Targets& targets,
                                       const Palette& palette, bool dither);

// Writes width * height indices, row after row, for an image counted into histogram.
void MapPixels(const Image& image, const ColorHistogram& histogram,
               const std::vector<EntryChoice>& choices, bool dither, uint8_t* indices);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PIXEL_MAPPING_H_
