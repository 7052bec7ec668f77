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

// From this alpha (40 %) up a pixel is plainly seen over any video, so it shows as the nearest
// of the three colours even where showing nothing would err less: a fade keeps its shape to
// the end, and a half-transparent shadow or box its extent.
inline constexpr uint32_t kSeenAlpha = 102;

struct EntryChoice {
  std::array<int64_t, 4> costs{};  // of one pixel, for each index
  uint8_t nearest = 0;             // the cheapest choice, of 1 to 3 where mayHide is false
  bool anchor = false;             // nearest wins whatever the neighbours take
  bool mayHide = true;             // false from kSeenAlpha up
  uint8_t second = 0;
  // Sixteenths of the pixels that take second (0 to 8), so that the two choices mixed come
  // closest to the original's look.
  uint8_t secondShare = 0;
};

std::vector<EntryChoice> ChooseEntries(const ColorHistogram& histogram, const Targets& targets,
                                       const Palette& palette, bool dither);

// Writes width * height indices, row after row, for an image counted into histogram. Without
// dithering every pixel of one value takes its value's label (one index an entry, as
// LabelValues chooses them), so that pixels of one RGBA value never part.
// Returns the indices 1 to 3 used, bit i for index i. indices must hold zeros on entry.
// positions holds the entry of each shown pixel, as ColorHistogram::Add gave them.
uint32_t MapPixels(const Image& image, const std::vector<uint32_t>& positions,
                   const std::vector<EntryChoice>& choices, const std::vector<uint8_t>& labels,
                   bool dither, uint8_t* indices);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PIXEL_MAPPING_H_
