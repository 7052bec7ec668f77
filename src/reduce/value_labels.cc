#include "reduce/value_labels.h"

#include <array>
#include <cstddef>

#include "reduce/picture_survey.h"

namespace xsub::reduce {
namespace {

// Costs are taken 2^8 times coarser, so that a value's sum over 2^32 pixels stays within 64 bits;
// the unit is still far below a level's error.
constexpr uint32_t kCostShift = 8;
constexpr int64_t kPenalty = kRunPenalty >> kCostShift;
constexpr int kMostRounds = 32;

struct Neighbour {
  uint32_t entry;
  uint64_t sides;  // pairs of neighbouring pixels, one of each entry
};

// What each value that may change knows of its surroundings. Anchors (values whose nearest
// choice wins whatever their neighbours do) change nothing and need no list of their own.
struct Surroundings {
  std::vector<uint64_t> pixels;             // of each entry
  std::vector<uint64_t> transparentSides;   // neighbours in the line that show nothing
  std::vector<std::size_t> firstNeighbour;  // into neighbours, one past the end for each entry
  std::vector<Neighbour> neighbours;
};

Surroundings Surround(const PictureSurvey& survey, const std::vector<EntryChoice>& choices) {
  Surroundings around;
  around.pixels.resize(choices.size());
  for (std::size_t t = 0; t < choices.size(); ++t) {
    around.pixels[t] = survey.histogram.entries()[t].count;
  }
  around.transparentSides = survey.transparentSides;
  // The pairs as a list of neighbours for each value that may change. Which values those are
  // follows no pattern a branch predicts, so each pair is counted and written without one: a
  // value that needs no list counts 0 and writes into a spare place past the lists.
  std::vector<uint8_t> listed(choices.size());
  for (std::size_t t = 0; t < choices.size(); ++t) listed[t] = choices[t].anchor ? 0 : 1;
  around.firstNeighbour.assign(choices.size() + 1, 0);
  for (const NeighbourPair& pair : survey.pairs) {
    around.firstNeighbour[pair.low + 1] += listed[pair.low];
    around.firstNeighbour[pair.high + 1] += listed[pair.high];
  }
  for (std::size_t t = 0; t < choices.size(); ++t) {
    around.firstNeighbour[t + 1] += around.firstNeighbour[t];
  }
  const std::size_t spare = around.firstNeighbour.back();
  around.neighbours.resize(spare + 1);
  std::vector<std::size_t> fill(around.firstNeighbour.begin(), around.firstNeighbour.end() - 1);
  const auto add = [&](uint32_t entry, uint32_t other, uint64_t sides) {
    around.neighbours[listed[entry] != 0 ? fill[entry] : spare] = {other, sides};
    fill[entry] += listed[entry];
  };
  for (const NeighbourPair& pair : survey.pairs) {
    add(pair.low, pair.high, pair.sides);
    add(pair.high, pair.low, pair.sides);
  }
  around.neighbours.pop_back();
  return around;
}

// The best index for entry given its neighbours' indices; a tie keeps the current one, then
// takes the lower index.
uint8_t BestLabel(std::size_t entry, const EntryChoice& choice, const Surroundings& around,
                  const std::vector<uint8_t>& labels) {
  std::array<uint64_t, 4> changes{};
  for (std::size_t c = 1; c < 4; ++c) changes[c] = around.transparentSides[entry];
  for (std::size_t n = around.firstNeighbour[entry]; n < around.firstNeighbour[entry + 1]; ++n) {
    const Neighbour& neighbour = around.neighbours[n];
    const uint8_t theirs = labels[neighbour.entry];
    for (std::size_t c = 0; c < 4; ++c) {
      if (c != theirs) changes[c] += neighbour.sides;
    }
  }
  const int64_t nearestCost = choice.costs[choice.nearest];
  const auto pixels = static_cast<int64_t>(around.pixels[entry]);
  uint8_t best = labels[entry];
  int64_t bestTotal = INT64_MAX;
  for (const std::size_t c : {std::size_t{labels[entry]}, std::size_t{0}, std::size_t{1},
                              std::size_t{2}, std::size_t{3}}) {
    if (c == 0 && !choice.mayHide) continue;
    const int64_t excess = choice.costs[c] - nearestCost;
    // Beyond two changes a pixel, no saving of changes can pay for it.
    if (excess > 2 * kRunPenalty) continue;
    const int64_t total =
        pixels * (excess >> kCostShift) + kPenalty * static_cast<int64_t>(changes[c]);
    if (total < bestTotal) {
      bestTotal = total;
      best = static_cast<uint8_t>(c);
    }
  }
  return best;
}

}  // namespace

std::vector<uint8_t> LabelValues(const PictureSurvey& survey,
                                 const std::vector<EntryChoice>& choices) {
  std::vector<uint8_t> labels(choices.size());
  for (std::size_t t = 0; t < choices.size(); ++t) labels[t] = choices[t].nearest;
  const Surroundings around = Surround(survey, choices);
  // The values that may change, listed once for every round: an anchor keeps its nearest, and
  // a value no pixel holds changes nothing.
  std::vector<uint32_t> movable;
  for (std::size_t t = 0; t < choices.size(); ++t) {
    if (!choices[t].anchor && around.pixels[t] != 0) movable.push_back(static_cast<uint32_t>(t));
  }
  // A value looked at again with none of its neighbours changed since keeps its label (the
  // label it took was the best for them, and a tie keeps the current one): only the values
  // around a change are looked at again, in the same order, which gives the same labels.
  std::vector<uint8_t> stale(choices.size(), 1);
  // Each change lowers the sum, so the rounds end; the bound only caps their time.
  for (int round = 0; round < kMostRounds; ++round) {
    bool changed = false;
    for (const uint32_t t : movable) {
      if (stale[t] == 0) continue;
      stale[t] = 0;
      const uint8_t best = BestLabel(t, choices[t], around, labels);
      if (best != labels[t]) {
        labels[t] = best;
        changed = true;
        for (std::size_t n = around.firstNeighbour[t]; n < around.firstNeighbour[t + 1]; ++n) {
          stale[around.neighbours[n].entry] = 1;
        }
      }
    }
    if (!changed) break;
  }
  return labels;
}

}  // namespace xsub::reduce
