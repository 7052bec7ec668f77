// The slow search that the fast one is measured against: every triple of a few dozen candidate
// colours priced against every distinct value, the best triple then polished, with the text's
// inks pinned as the fast search pins them, or free: the ceiling of the objective alone, which
// shows what keeping the inks' colours costs. It serves the benchmark as the ceiling; nothing
// that ships calls it.
#ifndef XSUB_REDUCE_EXHAUSTIVE_SEARCH_H_
#define XSUB_REDUCE_EXHAUSTIVE_SEARCH_H_

#include <cstddef>
#include <span>

#include "reduce/color_histogram.h"
#include "reduce/objective.h"
#include "reduce/palette_search.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {

inline constexpr std::size_t kExhaustiveCandidates = 64;

Palette ExhaustivePalette(const Targets& targets,
                          std::size_t candidateCount = kExhaustiveCandidates,
                          std::span<const PinnedInk> pinned = {});

enum class InkPinning { kPinned, kFree };

Result<Reduction> ReduceExhaustively(const Image& image,
                                     std::size_t candidateCount = kExhaustiveCandidates,
                                     InkPinning pinning = InkPinning::kPinned);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_EXHAUSTIVE_SEARCH_H_
