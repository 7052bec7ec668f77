// The objective's terms for each distinct RGBA value of a histogram.
#ifndef XSUB_REDUCE_OBJECTIVE_H_
#define XSUB_REDUCE_OBJECTIVE_H_

#include <vector>

#include "reduce/color_histogram.h"
#include "reduce/cost_terms.h"

namespace xsub::reduce {

struct Targets {
  // One pixel's terms for each histogram entry, in the histogram's order: what decides the
  // choice of each of its pixels.
  std::vector<CostTerms> perPixel;
  // The same times the entry's pixel count, scaled down by WeightShift so that sums over all
  // entries stay within 64 bits: what the colour search adds up.
  std::vector<CostTerms> weighted;
};

// The right shift of pixel counts that keeps the sum of all weights at most 2^25: then no cost
// summed over all pixels (each at most 2^36) exceeds 2^61.
int WeightShift(uint64_t pixels);

Targets BuildTargets(const ColorHistogram& histogram);

// Prices showing nothing, for the colour search, as high as the worst opaque colour for the values
// from seenAlpha up, which the mapping never hides: so the search spends its colours on them too.
void PriceSeenAsShown(Targets& targets, const ColorHistogram& histogram, uint32_t seenAlpha);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_OBJECTIVE_H_
