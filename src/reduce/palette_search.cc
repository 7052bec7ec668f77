#include "reduce/palette_search.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "common/color.h"
#include "reduce/color_difference.h"
#include "reduce/target_groups.h"

namespace xsub::reduce {
namespace {

constexpr int kGroupRounds = 10;
constexpr int kExactRounds = 3;
constexpr std::size_t kGreedyPool = 24;

int64_t CheapestCost(const CostTerms& terms, const Palette& palette) {
  const std::array<int64_t, 4> costs = ChoiceCosts(terms, palette);
  return *std::min_element(costs.begin(), costs.end());
}

// What making a group's own best colour available would save it over showing nothing.
int64_t Benefit(const CostTerms& terms) {
  // MeanLook divides by the weight, so a group without any must stop here.
  if (terms.weight <= 0) return 0;
  const int64_t saving = terms.transparent - OpaqueCost(terms, MeanLook(terms));
  return saving > 0 ? saving : 0;
}

// Positions of the terms by benefit, largest first; ties keep the terms' order.
std::vector<std::size_t> ByBenefit(std::span<const CostTerms> terms,
                                   const std::vector<int64_t>& benefit) {
  std::vector<std::size_t> order(terms.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return benefit[a] > benefit[b]; });
  return order;
}

// Adds, until three are taken, the pool colour that lowers the total the most given those
// already taken, the pinned ones first.
Palette GreedySeed(std::span<const CostTerms> terms, const std::vector<std::size_t>& byBenefit,
                   std::span<const PinnedInk> pinned) {
  const std::size_t poolSize = std::min(kGreedyPool, byBenefit.size());
  std::vector<Color> pool;
  for (std::size_t i = 0; i < poolSize; ++i) pool.push_back(MeanLook(terms[byBenefit[i]]));
  std::vector<int64_t> current(terms.size());
  for (std::size_t t = 0; t < terms.size(); ++t) {
    current[t] = terms[t].transparent;
    for (const PinnedInk& ink : pinned)
      current[t] = std::min(current[t], OpaqueCost(terms[t], ink.color));
  }
  Palette palette = PinnedStart(pinned);
  for (std::size_t entry = pinned.size(); entry < 3; ++entry) {
    int64_t bestTotal = INT64_MAX;
    Color best = pool.empty() ? Color{} : pool[0];
    for (const Color& candidate : pool) {
      int64_t total = 0;
      for (std::size_t t = 0; t < terms.size(); ++t) {
        total += std::min(current[t], OpaqueCost(terms[t], candidate));
      }
      if (total < bestTotal) {
        bestTotal = total;
        best = candidate;
      }
    }
    palette[entry] = best;
    for (std::size_t t = 0; t < terms.size(); ++t) {
      current[t] = std::min(current[t], OpaqueCost(terms[t], best));
    }
  }
  return palette;
}

// The most beneficial colour (or the pinned ones), then until three are taken the one farthest
// from those taken, by benefit times squared distance.
Palette FarthestSeed(std::span<const CostTerms> terms, const std::vector<int64_t>& benefit,
                     const std::vector<std::size_t>& byBenefit, std::span<const PinnedInk> pinned) {
  std::vector<Color> looks(terms.size());
  for (std::size_t t = 0; t < terms.size(); ++t) {
    if (terms[t].weight > 0) looks[t] = MeanLook(terms[t]);
  }
  Palette palette = PinnedStart(pinned);
  const std::size_t first = pinned.empty() ? 1 : pinned.size();
  if (pinned.empty()) palette[0] = looks[byBenefit[0]];
  std::vector<int64_t> nearest(terms.size(), INT64_MAX);
  for (std::size_t t = 0; t < terms.size(); ++t) {
    for (std::size_t entry = 0; entry + 1 < first; ++entry) {
      nearest[t] = std::min(nearest[t], common::SquaredDistance(looks[t], palette[entry]));
    }
  }
  for (std::size_t entry = first; entry < 3; ++entry) {
    // Benefit reaches 2^61 and a squared distance 2^18, so the product is taken in halves.
    std::size_t best = byBenefit[0];
    int64_t bestScore = -1;
    for (std::size_t t = 0; t < terms.size(); ++t) {
      nearest[t] = std::min(nearest[t], common::SquaredDistance(looks[t], palette[entry - 1]));
      const int64_t score = (benefit[t] >> 20) * nearest[t];
      if (score > bestScore) {
        bestScore = score;
        best = t;
      }
    }
    palette[entry] = looks[best];
  }
  return palette;
}

}  // namespace

Palette PinnedStart(std::span<const PinnedInk> pinned) {
  Palette palette{};
  for (std::size_t entry = 0; entry < pinned.size() && entry < 3; ++entry) {
    palette[entry] = pinned[entry].color;
  }
  return palette;
}

int64_t TotalCost(std::span<const CostTerms> terms, const Palette& palette) {
  int64_t total = 0;
  for (const CostTerms& term : terms) total += CheapestCost(term, palette);
  return total;
}

bool KeepsInk(const Color& color, const Color& ink) {
  if (color == ink) return true;
  // The search asks of the same few colours again and again (a polish tries each neighbour of an
  // entry once a round), and a difference takes a dozen calls of libm: the answers met last on
  // this thread are kept, each under its two colours.
  struct Answer {
    uint64_t colors = 0;  // color, then ink, 24 bits each; 0 for none (the two are never equal)
    bool keeps = false;
  };
  constexpr std::size_t kAnswers = 1024;
  thread_local std::array<Answer, kAnswers> answers{};
  const uint64_t colors = uint64_t{color[0]} << 40 | uint64_t{color[1]} << 32 |
                          uint64_t{color[2]} << 24 | uint64_t{ink[0]} << 16 |
                          uint64_t{ink[1]} << 8 | ink[2];
  Answer& answer = answers[static_cast<std::size_t>((colors * 0x9E3779B97F4A7C15u) >> 54)];
  if (answer.colors != colors) {
    answer.colors = colors;
    answer.keeps = ColorDifference(color, ink) < kUnseenDifference;
  }
  return answer.keeps;
}

bool KeepsInks(const Color& color, const PinnedInk& pinned) {
  if (pinned.fixed) return color == pinned.color;
  return std::all_of(pinned.inks.begin(), pinned.inks.end(),
                     [&](const Color& ink) { return KeepsInk(color, ink); });
}

// The colour nearest to wanted that keeps the pinned inks: wanted itself, or the farthest of
// sixty-fourths of the way from the pinned colour towards it that keeps them (the pinned colour
// keeps them all).
Color Within(const Color& wanted, const PinnedInk& pinned) {
  if (KeepsInks(wanted, pinned)) return wanted;
  const Color& from = pinned.color;
  int kept = 0;
  Color best = from;
  for (int step = 32; step > 0; step /= 2) {
    Color color{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const int way = (int{wanted[channel]} - int{from[channel]}) * (kept + step) / 64;
      color[channel] = static_cast<uint8_t>(int{from[channel]} + way);
    }
    if (KeepsInks(color, pinned)) {
      kept += step;
      best = color;
    }
  }
  return best;
}

Palette Alternate(std::span<const CostTerms> terms, const Palette& start, int rounds,
                  std::span<const PinnedInk> pinned) {
  Palette palette = start;
  Palette best = start;
  int64_t bestTotal = INT64_MAX;
  for (int round = 0; round < rounds; ++round) {
    std::array<CostTerms, 3> clusters{};
    int64_t total = 0;
    std::size_t worst = 0;
    int64_t worstCost = -1;
    for (std::size_t t = 0; t < terms.size(); ++t) {
      const std::array<int64_t, 4> costs = ChoiceCosts(terms[t], palette);
      const int choice = CheapestChoice(costs);
      const int64_t cost = costs[static_cast<std::size_t>(choice)];
      total += cost;
      if (cost > worstCost) {
        worstCost = cost;
        worst = t;
      }
      if (choice > 0) clusters[static_cast<std::size_t>(choice - 1)].Add(terms[t]);
    }
    if (total < bestTotal) {
      bestTotal = total;
      best = palette;
    }
    Palette next = palette;
    for (std::size_t entry = 0; entry < 3; ++entry) {
      if (entry < pinned.size()) {
        if (clusters[entry].weight > 0)
          next[entry] = Within(MeanLook(clusters[entry]), pinned[entry]);
      } else if (clusters[entry].weight > 0) {
        next[entry] = MeanLook(clusters[entry]);
      } else if (worstCost > 0 && terms[worst].weight > 0) {
        // An unused colour goes where the error is largest.
        next[entry] = MeanLook(terms[worst]);
      }
    }
    if (next == palette) break;
    palette = next;
  }
  if (TotalCost(terms, palette) < bestTotal) best = palette;
  return best;
}

Palette Polish(std::span<const CostTerms> terms, const Palette& start,
               std::span<const PinnedInk> pinned) {
  Palette palette = start;
  std::vector<int64_t> others(terms.size());
  for (const int step : {8, 4, 2, 1}) {
    bool improved = true;
    while (improved) {
      improved = false;
      for (std::size_t entry = 0; entry < 3; ++entry) {
        // The cheapest of the other choices, which moving this colour leaves alone.
        int64_t total = 0;
        for (std::size_t t = 0; t < terms.size(); ++t) {
          std::array<int64_t, 4> costs = ChoiceCosts(terms[t], palette);
          const int64_t own = costs[entry + 1];
          costs[entry + 1] = INT64_MAX;
          others[t] = *std::min_element(costs.begin(), costs.end());
          total += std::min(others[t], own);
        }
        for (std::size_t channel = 0; channel < 3; ++channel) {
          for (const int direction : {-1, 1}) {
            const int level = palette[entry][channel] + direction * step;
            if (level < 0 || level > 255) continue;
            Color moved = palette[entry];
            moved[channel] = static_cast<uint8_t>(level);
            if (entry < pinned.size() && !KeepsInks(moved, pinned[entry])) continue;
            int64_t movedTotal = 0;
            for (std::size_t t = 0; t < terms.size(); ++t) {
              movedTotal += std::min(others[t], OpaqueCost(terms[t], moved));
            }
            if (movedTotal < total) {
              total = movedTotal;
              palette[entry] = moved;
              improved = true;
            }
          }
        }
      }
    }
  }
  return palette;
}

Palette SearchPalette(const Targets& targets, std::span<const HistogramEntry> entries,
                      std::span<const PinnedInk> pinned) {
  const std::vector<CostTerms> groups = GroupTargets(targets.weighted, entries);
  std::vector<int64_t> benefit(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) benefit[g] = Benefit(groups[g]);
  const std::vector<std::size_t> byBenefit = ByBenefit(groups, benefit);
  if (groups.empty() || benefit[byBenefit[0]] == 0) {
    return PinnedStart(pinned);
  }

  Palette best{};
  int64_t bestTotal = INT64_MAX;
  for (const Palette& seed :
       {GreedySeed(groups, byBenefit, pinned), FarthestSeed(groups, benefit, byBenefit, pinned)}) {
    const Palette settled = Alternate(groups, seed, kGroupRounds, pinned);
    const int64_t total = TotalCost(groups, settled);
    if (total < bestTotal) {
      bestTotal = total;
      best = settled;
    }
  }
  best = Polish(groups, best, pinned);
  return Alternate(targets.weighted, best, kExactRounds, pinned);
}

}  // namespace xsub::reduce
