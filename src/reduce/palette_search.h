// The search for the three colours that minimise the objective summed over all pixels.
#ifndef XSUB_REDUCE_PALETTE_SEARCH_H_
#define XSUB_REDUCE_PALETTE_SEARCH_H_

#include <cstdint>
#include <span>
#include <vector>

#include "reduce/cost_terms.h"
#include "reduce/objective.h"

namespace xsub::reduce {

// The objective summed over the terms, each taking its cheapest choice.
int64_t TotalCost(std::span<const CostTerms> terms, const Palette& palette);

// An entry the text's inks take first: where it starts (the ink's colour, or the mean of inks a
// viewer cannot tell apart) and the inks it serves; or, fixed, an entry of the picture before
// that holds them and stays as it was.
struct PinnedInk {
  Color color{};
  std::vector<Color> inks;
  bool fixed = false;
};

// Whether color, an entry, keeps the ink's colour as a viewer takes it: closer than 3 in
// CIEDE2000 (kUnseenDifference). Within that an ink's entry may move to serve the blends beside
// the ink too, and Reduction::inksLost never tells an ink shown in it.
bool KeepsInk(const Color& color, const Color& ink);

// Whether color keeps every ink that pinned serves (a fixed one: is its colour).
bool KeepsInks(const Color& color, const PinnedInk& pinned);

// The pinned colours in the first entries, black in the rest.
Palette PinnedStart(std::span<const PinnedInk> pinned);

// Alternates between giving each of terms its cheapest choice and moving each colour to the mean
// look of what chose it, for at most rounds rounds; returns the cheapest palette met. The first
// colours keep the pinned inks (KeepsInks).
Palette Alternate(std::span<const CostTerms> terms, const Palette& start, int rounds,
                  std::span<const PinnedInk> pinned = {});

// Moves one channel of one colour at a time by 8, 4, 2, then 1 level while that lowers the total,
// the first keeping the pinned inks.
Palette Polish(std::span<const CostTerms> terms, const Palette& start,
               std::span<const PinnedInk> pinned = {});

// The fast search: seeds from groups of similar values, alternation and polishing on the groups,
// then alternation on the exact values. The pinned colours (at most three) take the first
// entries, each keeping its inks (KeepsInks); the search has the others.
Palette SearchPalette(const Targets& targets, std::span<const HistogramEntry> entries,
                      std::span<const PinnedInk> pinned = {});

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PALETTE_SEARCH_H_
