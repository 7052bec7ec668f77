#include "reduce/exhaustive_search.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "reduce/palette_search.h"
#include "reduce/reduction_steps.h"

namespace xsub::reduce {
namespace {

// Candidates: the mean looks of the cells of a 16-level grid over the values' own best colours,
// the cells that would save the most over showing nothing first.
std::vector<Color> Candidates(std::span<const CostTerms> terms, std::size_t count) {
  constexpr std::size_t kCells = 16 * 16 * 16;
  std::vector<CostTerms> cells(kCells);
  std::vector<int64_t> saving(kCells, 0);
  for (const CostTerms& term : terms) {
    // Scaling the counts down can leave a weight of 0, which MeanLook would divide by.
    if (term.weight <= 0) continue;
    const Color look = MeanLook(term);
    // The top four bits of each channel make the cell number: a look of (200, 100, 50) gives 12, 6
    // and 3, so cell 12 * 256 + 6 * 16 + 3 = 3171.
    const std::size_t cell =
        std::size_t{look[0]} >> 4 << 8 | std::size_t{look[1]} >> 4 << 4 | std::size_t{look[2]} >> 4;
    cells[cell].Add(term);
    const int64_t gain = term.transparent - OpaqueCost(term, look);
    if (gain > 0) saving[cell] += gain;
  }
  std::vector<std::size_t> order(kCells);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return saving[a] > saving[b]; });
  std::vector<Color> candidates;
  for (std::size_t i = 0; i < kCells && candidates.size() < count; ++i) {
    // The order is by falling saving, so the first zero ends the useful cells. It also keeps cells
    // without weight away from MeanLook.
    if (saving[order[i]] == 0) break;
    candidates.push_back(MeanLook(cells[order[i]]));
  }
  return candidates;
}

// The cheapest triple with the first entries taken from pinned, or of any three candidates
// (index j or k may equal i, so that palettes of one or two colours are tried too).
Palette BestTriple(std::span<const CostTerms> terms, const std::vector<Color>& candidates,
                   std::span<const PinnedInk> pinned) {
  const std::size_t n = terms.size();
  std::array<std::vector<Color>, 3> choices;
  for (std::size_t entry = 0; entry < 3; ++entry) {
    if (entry < pinned.size()) {
      choices[entry] = {pinned[entry].color};
    } else {
      choices[entry] = candidates;
    }
  }
  auto costsOf = [&](const std::vector<Color>& colors) {
    std::vector<int64_t> costs(colors.size() * n);
    for (std::size_t c = 0; c < colors.size(); ++c) {
      for (std::size_t t = 0; t < n; ++t) costs[c * n + t] = OpaqueCost(terms[t], colors[c]);
    }
    return costs;
  };
  const std::array<std::vector<int64_t>, 3> costs = {costsOf(choices[0]), costsOf(choices[1]),
                                                     costsOf(choices[2])};
  // Free entries are interchangeable, so each later one starts at the earlier one's candidate.
  auto firstOf = [&](std::size_t entry, std::size_t earlier) {
    return entry >= pinned.size() && entry > 0 && entry - 1 >= pinned.size() ? earlier
                                                                             : std::size_t{0};
  };
  std::vector<int64_t> pair(n);
  int64_t bestTotal = INT64_MAX;
  Palette best{};
  for (std::size_t i = 0; i < choices[0].size(); ++i) {
    for (std::size_t j = firstOf(1, i); j < choices[1].size(); ++j) {
      for (std::size_t t = 0; t < n; ++t) {
        pair[t] = std::min({terms[t].transparent, costs[0][i * n + t], costs[1][j * n + t]});
      }
      for (std::size_t k = firstOf(2, j); k < choices[2].size(); ++k) {
        const int64_t* const third = &costs[2][k * n];
        int64_t total = 0;
        for (std::size_t t = 0; t < n; ++t) total += std::min(pair[t], third[t]);
        if (total < bestTotal) {
          bestTotal = total;
          best = {choices[0][i], choices[1][j], choices[2][k]};
        }
      }
    }
  }
  return best;
}

}  // namespace

Palette ExhaustivePalette(const Targets& targets, std::size_t candidateCount,
                          std::span<const PinnedInk> pinned) {
  const std::span<const CostTerms> terms = targets.weighted;
  const std::vector<Color> candidates = Candidates(terms, candidateCount);
  if (candidates.empty()) {
    return PinnedStart(pinned);
  }
  Palette best = BestTriple(terms, candidates, pinned);
  best = Polish(terms, best, pinned);
  best = Alternate(terms, best, 10, pinned);
  return Polish(terms, best, pinned);
}

Result<Reduction> ReduceExhaustively(const Image& image, std::size_t candidateCount,
                                     InkPinning pinning) {
  return ReduceImage(image, {},
                     [candidateCount, pinning](const Targets& targets, const ColorHistogram&,
                                               const std::vector<PinnedInk>& pinned) {
                       return ExhaustivePalette(targets, candidateCount,
                                                pinning == InkPinning::kPinned
                                                    ? std::span<const PinnedInk>(pinned)
                                                    : std::span<const PinnedInk>());
                     });
}

}  // namespace xsub::reduce
