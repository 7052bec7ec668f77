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

// Alternates between giving each of terms its cheapest choice and moving each colour to the mean
// look of what chose it, for at most rounds rounds; returns the cheapest palette met. The first
// colours stay within kInkSlackLevels of the pinned ones.
Palette Alternate(std::span<const CostTerms> terms, const Palette& start, int rounds,
                  std::span<const Color> pinned = {});

// Moves one channel of one colour at a time by 8, 4, 2, then 1 level while that lowers the total,
// the first within kInkSlackLevels of the pinned colours.
Palette Polish(std::span<const CostTerms> terms, const Palette& start,
               std::span<const Color> pinned = {});

// The fast search: seeds from groups of similar values, alternation and polishing on the groups,
// then alternation on the exact values. The pinned colours (at most three) take the first
// entries, each kept within kInkSlackLevels of its own; the search has the others.
Palette SearchPalette(const Targets& targets, std::span<const HistogramEntry> entries,
                      std::span<const Color> pinned = {});

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PALETTE_SEARCH_H_
