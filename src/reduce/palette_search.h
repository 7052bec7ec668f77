// The search for the three colours that minimise the objective summed over all pixels.
#ifndef XSUB_REDUCE_PALETTE_SEARCH_H_
#define XSUB_REDUCE_PALETTE_SEARCH_H_

#include <cstdint>
#include <span>

#include "reduce/cost_terms.h"
#include "reduce/objective.h"

namespace xsub::reduce {

// The objective summed over the terms, each taking its cheapest choice.
int64_t TotalCost(std::span<const CostTerms> terms, const Palette& palette);

// A pinned colour moves no more than this in any channel: an ink's entry keeps the ink's colour
// within what the eye takes for the same, and may still serve the blends beside it.
inline constexpr int kInkSlackLevels = 4;

// Below this lightness (CIE L* of 20, #303030) an ink is dark: an outline or a dark fill, where
// the eye tells levels apart far more coarsely than four levels. Its entry may move while a
// viewer cannot tell it from the ink (closer than 3 in CIEDE2000) and while Reduction::inksLost
// would not call it visibly other (kDarkInkSlackLevels), so that it can serve the blends at the
// outline's edges too.
inline constexpr int32_t kDarkInkLightness = 20000;
inline constexpr int kDarkInkSlackLevels = 22;

// Whether color, an entry, keeps the ink's colour as a pinned entry must.
bool KeepsInk(const Color& color, const Color& ink);

// Alternates between giving each of terms its cheapest choice and moving each colour to the mean
// look of what chose it, for at most rounds rounds; returns the cheapest palette met. The first
// colours keep the pinned ones (KeepsInk).
Palette Alternate(std::span<const CostTerms> terms, const Palette& start, int rounds,
                  std::span<const Color> pinned = {});

// Moves one channel of one colour at a time by 8, 4, 2, then 1 level while that lowers the total,
// the first keeping the pinned colours.
Palette Polish(std::span<const CostTerms> terms, const Palette& start,
               std::span<const Color> pinned = {});

// The fast search: seeds from groups of similar values, alternation and polishing on the groups,
// then alternation on the exact values. The pinned colours (at most three) take the first
// entries, each keeping its own (KeepsInk); the search has the others.
Palette SearchPalette(const Targets& targets, std::span<const HistogramEntry> entries,
                      std::span<const Color> pinned = {});

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PALETTE_SEARCH_H_
