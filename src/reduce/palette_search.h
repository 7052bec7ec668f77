// The search for the three colours that minimise the objective summed over all pixels.
#ifndef XSUB_REDUCE_PALETTE_SEARCH_H_
#define XSUB_REDUCE_PALETTE_SEARCH_H_

#include <cstdint>
#include <span>

#include "cost_terms.h"
#include "objective.h"

namespace xsub::reduce {

// The objective summed over the terms, each taking its cheapest choice.
int64_t TotalCost(std::span<const CostTerms> terms, const Palette& palette);

// Alternates between giving each of terms its cheapest choice and moving each colour to the mean
// look of what chose it, for at most rounds rounds; returns the cheapest palette met. The first
// pinnedCount colours stay where they are.
Palette Alternate(std::span<const CostTerms> terms, const Palette& start, int rounds,
                  std::size_t pinnedCount = 0);

// Moves one channel of one colour at a time by 8, 4, 2, then 1 level while that lowers the total;
// the first pinnedCount colours stay where they are.
Palette Polish(std::span<const CostTerms> terms, const Palette& start, std::size_t pinnedCount = 0);

// The fast search: seeds from groups of similar values, alternation and polishing on the groups,
// then alternation on the exact values. The pinned colours (at most three) take the first
// entries as they are; the search has the others.
Palette SearchPalette(const Targets& targets, std::span<const HistogramEntry> entries,
                      std::span<const Color> pinned = {});

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PALETTE_SEARCH_H_
