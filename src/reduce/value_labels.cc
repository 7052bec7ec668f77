#include "value_labels.h"

#include <array>
#include <cstddef>

#include "color_histogram.h"

namespace xsub::reduce {
namespace {

// Costs are taken 2^8 times coarser, so that a value's sum over 2^32 pixels stays within 64 bits;
// the unit is still far below a level's error.
constexpr uint32_t kCostShift = 8;
constexpr int64_t kPenalty = kRunPenalty >> kCostShift;
constexpr uint64_t kNoPair = 0;
constexpr int kMostRounds = 32;

// Neighbouring pairs of distinct values, counted. A pair's key holds the lower entry in its high
// half and the higher in its low half, which is never 0 for two distinct entries.
class PairCounts {
 public:
  void Add(uint32_t a, uint32_t b) {
    const uint64_t key = a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
    if (key == lastKey_) {
      ++counts_[lastSlot_];
      return;
    }
    if ((used_ + 1) * 2 > keys_.size()) Grow();
    const std::size_t slot = Find(key);
    if (keys_[slot] == kNoPair) {
      keys_[slot] = key;
      ++used_;
    }
    ++counts_[slot];
    lastKey_ = key;
    lastSlot_ = slot;
  }
  const std::vector<uint64_t>& keys() const { return keys_; }
  const std::vector<uint64_t>& counts() const { return counts_; }

 private:
  std::size_t Find(uint64_t key) const {
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 40) & mask;
    while (keys_[slot] != kNoPair && keys_[slot] != key) slot = (slot + 1) & mask;
    return slot;
  }
  void Grow() {
    std::vector<uint64_t> oldKeys = std::move(keys_);
    std::vector<uint64_t> oldCounts = std::move(counts_);
    keys_.assign(oldKeys.empty() ? 1024 : oldKeys.size() * 2, kNoPair);
    counts_.assign(keys_.size(), 0);
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
      if (oldKeys[i] == kNoPair) continue;
      const std::size_t slot = Find(oldKeys[i]);
      keys_[slot] = oldKeys[i];
      counts_[slot] = oldCounts[i];
    }
    lastKey_ = kNoPair;
  }

  std::vector<uint64_t> keys_;
  std::vector<uint64_t> counts_;
  std::size_t used_ = 0;
  uint64_t lastKey_ = kNoPair;
  std::size_t lastSlot_ = 0;
};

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

Surroundings Survey(const Image& image, const std::vector<uint32_t>& positions,
                    const std::vector<EntryChoice>& choices) {
  Surroundings around;
  around.pixels.assign(choices.size(), 0);
  around.transparentSides.assign(choices.size(), 0);
  PairCounts pairs;
  std::size_t next = 0;
  const auto width = static_cast<std::size_t>(image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = image.rgba + static_cast<std::size_t>(y) * image.stride;
    for (std::size_t start = SkipTransparent(row, 0, width); start < width;) {
      std::size_t end = start;
      uint32_t previous = 0;
      for (; end < width && row[end * 4 + 3] != 0; ++end) {
        const uint32_t entry = positions[next++];
        ++around.pixels[entry];
        const bool fixed = choices[entry].anchor;
        if (end > start && previous != entry && !(fixed && choices[previous].anchor)) {
          pairs.Add(previous, entry);
        }
        if (!fixed && end == start && start > 0) ++around.transparentSides[entry];
        if (!fixed && end + 1 < width && row[end * 4 + 7] == 0) ++around.transparentSides[entry];
        previous = entry;
      }
      start = SkipTransparent(row, end, width);
    }
  }
  // The pairs as a list of neighbours for each value that may change.
  around.firstNeighbour.assign(choices.size() + 1, 0);
  const std::vector<uint64_t>& keys = pairs.keys();
  for (const uint64_t key : keys) {
    if (key == kNoPair) continue;
    const auto low = static_cast<uint32_t>(key >> 32);
    const auto high = static_cast<uint32_t>(key);
    if (!choices[low].anchor) ++around.firstNeighbour[low + 1];
    if (!choices[high].anchor) ++around.firstNeighbour[high + 1];
  }
  for (std::size_t t = 0; t < choices.size(); ++t) {
    around.firstNeighbour[t + 1] += around.firstNeighbour[t];
  }
  around.neighbours.resize(around.firstNeighbour.back());
  std::vector<std::size_t> fill(around.firstNeighbour.begin(), around.firstNeighbour.end() - 1);
  for (std::size_t slot = 0; slot < keys.size(); ++slot) {
    if (keys[slot] == kNoPair) continue;
    const auto low = static_cast<uint32_t>(keys[slot] >> 32);
    const auto high = static_cast<uint32_t>(keys[slot]);
    const uint64_t sides = pairs.counts()[slot];
    if (!choices[low].anchor) around.neighbours[fill[low]++] = {high, sides};
    if (!choices[high].anchor) around.neighbours[fill[high]++] = {low, sides};
  }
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

std::vector<uint8_t> LabelValues(const Image& image, const std::vector<uint32_t>& positions,
                                 const std::vector<EntryChoice>& choices) {
  std::vector<uint8_t> labels(choices.size());
  for (std::size_t t = 0; t < choices.size(); ++t) labels[t] = choices[t].nearest;
  const Surroundings around = Survey(image, positions, choices);
  // Each change lowers the sum, so the rounds end; the bound only caps their time.
  for (int round = 0; round < kMostRounds; ++round) {
    bool changed = false;
    for (std::size_t t = 0; t < choices.size(); ++t) {
      if (choices[t].anchor || around.pixels[t] == 0) continue;
      const uint8_t best = BestLabel(t, choices[t], around, labels);
      if (best != labels[t]) {
        labels[t] = best;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return labels;
}

}  // namespace xsub::reduce
