#include "exhaustive_search.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "palette_search.h"
#include "reduction_steps.h"

namespace xsub::reduce {
namespace {

// Candidates: the mean looks of the cells of a 16-level grid over the values' own best colours,
// the cells that would save the most over showing nothing first.
std::vector<Color> Candidates(std::span<const CostTerms> terms, std::size_t count) {
  constexpr std::size_t kCells = 16 * 16 * 16;
  std::vector<CostTerms> cells(kCells);
  std::vector<int64_t> saving(kCells, 0);
  for (const CostTerms& term : terms) {
    if (term.weight <= 0) continue;
    const Color look = MeanLook(term);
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
    if (saving[order[i]] == 0) break;
    candidates.push_back(MeanLook(cells[order[i]]));
  }
  return candidates;
}

}  // namespace

Palette ExhaustivePalette(const Targets& targets, std::size_t candidateCount) {
  const std::span<const CostTerms> terms = targets.weighted;
  const std::vector<Color> candidates = Candidates(terms, candidateCount);
  if (candidates.empty()) return Palette{};
  const std::size_t n = terms.size();
  std::vector<int64_t> costs(candidates.size() * n);
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    for (std::size_t t = 0; t < n; ++t) costs[c * n + t] = OpaqueCost(terms[t], candidates[c]);
  }
  // Index j or k may equal i, so that palettes of one or two colours are tried too.
  std::vector<int64_t> pair(n);
  int64_t bestTotal = INT64_MAX;
  Palette best{};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (std::size_t j = i; j < candidates.size(); ++j) {
      for (std::size_t t = 0; t < n; ++t) {
        pair[t] = std::min({terms[t].transparent, costs[i * n + t], costs[j * n + t]});
      }
      for (std::size_t k = j; k < candidates.size(); ++k) {
        const int64_t* const third = &costs[k * n];
        int64_t total = 0;
        for (std::size_t t = 0; t < n; ++t) total += std::min(pair[t], third[t]);
        if (total < bestTotal) {
          bestTotal = total;
          best = {candidates[i], candidates[j], candidates[k]};
        }
      }
    }
  }
  best = Polish(terms, best);
  best = Alternate(terms, best, 10);
  return Polish(terms, best);
}

Result<Reduction> ReduceExhaustively(const Image& image, std::size_t candidateCount) {
  return ReduceImage(image, {},
                     [candidateCount](const Targets& targets, const ColorHistogram&,
                                      const std::vector<InkValue>&) {
                       return ExhaustivePalette(targets, candidateCount);
                     });
}

}  // namespace xsub::reduce
