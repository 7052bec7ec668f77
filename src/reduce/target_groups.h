// Coarse groups of the distinct values, for a search that must be fast: values that agree in the
// top bits of every channel and of alpha are priced together, so the colour search looks at a
// few hundred groups instead of thousands of values. Each group's terms are exact for a choice
// shared by all its members; the final choices are still made value by value.
#ifndef XSUB_REDUCE_TARGET_GROUPS_H_
#define XSUB_REDUCE_TARGET_GROUPS_H_

#include <span>
#include <vector>

#include "reduce/color_histogram.h"
#include "reduce/cost_terms.h"

namespace xsub::reduce {

// weighted holds the terms of the histogram's entries, in its order; the groups come in the order
// of their first member.
std::vector<CostTerms> GroupTargets(std::span<const CostTerms> weighted,
                                    std::span<const HistogramEntry> entries);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_TARGET_GROUPS_H_
