// From the palette to one index a pixel: each distinct value takes its cheapest choice, or, when
// dithering, a share of its pixels takes the second cheapest in an ordered pattern.
#ifndef XSUB_REDUCE_PIXEL_MAPPING_H_
#define XSUB_REDUCE_PIXEL_MAPPING_H_

#include <array>
#include <cstdint>
#include <vector>

#include "reduce/color_histogram.h"
#include "reduce/objective.h"
#include "reduce/picture_rows.h"

namespace xsub::reduce {

// From this alpha (40 %) up a pixel is plainly seen over any video, so it shows as the nearest
// of the three colours even where showing nothing would err less: a fade keeps its shape to
// the end, and a half-transparent shadow or box its extent.
inline constexpr uint32_t kSeenAlpha = 102;

// What the rules of the picture allow each value.
struct EntryRules {
  // Values from this alpha up never hide, but where every colour is forbidden them.
  uint32_t seenAlpha = kSeenAlpha;
  // For each entry, bit c set where index c (1 to 3) may not show it; empty for none.
  std::vector<uint8_t> forbidden;
};

// The cost given a choice that is forbidden: beyond any other, and still far from overflow when
// a few are added.
inline constexpr int64_t kForbiddenCost = INT64_MAX / 16;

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
                                       const Palette& palette, bool dither,
                                       const EntryRules& rules = {});

// Writes width * height indices, row after row, each pixel its value's nearest or, in the
// pattern, its second choice. Returns the indices 1 to 3 used, bit i for index i. indices must
// hold zeros on entry. (Without dithering, PictureRows::MapLabels gives each value one index.)
uint32_t MapDithered(const PictureRows& rows, const std::vector<EntryChoice>& choices,
                     uint8_t* indices);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PIXEL_MAPPING_H_
