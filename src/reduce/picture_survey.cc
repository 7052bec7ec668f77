#include "reduce/picture_survey.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "reduce/gradient_sums.h"

namespace xsub::reduce {
namespace {

constexpr uint64_t kNoPair = 0;
constexpr uint32_t kCachedValueBits = 10;

// Neighbouring pairs of distinct entries, counted. A pair's key holds the lower entry in its
// high half and the higher in its low half, which is never 0 for two distinct entries.
class PairCounts {
 public:
  void Add(uint32_t a, uint32_t b, uint64_t sides = 1) {
    const uint64_t key = a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
    // Values meet the same few others again and again along their edges: the pairs met last,
    // by a hash of their key, with their slots, save most lookups.
    const std::size_t cached =
        static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - kCachedPairBits));
    if (cachedKey_[cached] == key) {
      slots_[cachedSlot_[cached]].sides += sides;
      return;
    }
    Look(key, cached, sides);
  }
  // Empties the table for another picture, keeping its memory unless it grew past a large
  // picture's: memory new from the system costs a page fault a page, every picture.
  void Clear() {
    if (slots_.size() > kMostKeptSlots) {
      slots_ = {};
    } else {
      for (const uint32_t at : taken_) slots_[at] = Slot{};
    }
    taken_.clear();
    cachedKey_.fill(kNoPair);
  }
  // The pairs with their entries renumbered; pairs of entries merged into one drop out.
  void Renumber(const std::vector<uint32_t>& renumbered) {
    const std::vector<NeighbourPair> old = List();
    Clear();
    for (const NeighbourPair& pair : old) {
      const uint32_t a = renumbered[pair.low];
      const uint32_t b = renumbered[pair.high];
      if (a != b) Add(a, b, pair.sides);
    }
  }
  // In the order they came in.
  std::vector<NeighbourPair> List() const {
    std::vector<NeighbourPair> pairs;
    pairs.reserve(taken_.size());
    for (const uint32_t at : taken_) {
      const Slot& slot = slots_[at];
      pairs.push_back(
          {static_cast<uint32_t>(slot.key >> 32), static_cast<uint32_t>(slot.key), slot.sides});
    }
    return pairs;
  }

 private:
  // 4,096 pairs, 64 KB: a miss reads the table far out of the nearer caches, and with 1,024
  // the misses took a fifth more of a film's time; 8,192 saved no more.
  static constexpr uint32_t kCachedPairBits = 12;
  static constexpr std::size_t kCachedPairs = std::size_t{1} << kCachedPairBits;
  static constexpr std::size_t kMostKeptSlots = std::size_t{1} << 20;  // 16 MB
  // A key and its count side by side, so that a probe reads one cache line.
  struct Slot {
    uint64_t key = kNoPair;
    uint64_t sides = 0;
  };

  [[gnu::noinline]] void Look(uint64_t key, std::size_t cached, uint64_t sides) {
    if ((taken_.size() + 1) * 2 > slots_.size()) Grow();
    const std::size_t at = Find(key);
    if (slots_[at].key == kNoPair) {
      slots_[at].key = key;
      taken_.push_back(static_cast<uint32_t>(at));
    }
    slots_[at].sides += sides;
    cachedKey_[cached] = key;
    cachedSlot_[cached] = at;
  }
  std::size_t Find(uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
    while (slots_[at].key != kNoPair && slots_[at].key != key) at = (at + 1) & mask;
    return at;
  }
  void Grow() {
    std::vector<Slot> old(taken_.size());
    for (std::size_t i = 0; i < taken_.size(); ++i) old[i] = slots_[taken_[i]];
    slots_.assign(slots_.empty() ? 4096 : slots_.size() * 2, Slot{});
    for (std::size_t i = 0; i < old.size(); ++i) {
      const std::size_t at = Find(old[i].key);
      slots_[at] = old[i];
      taken_[i] = static_cast<uint32_t>(at);
    }
    cachedKey_.fill(kNoPair);  // their slots moved
  }

  std::vector<Slot> slots_;
  std::vector<uint32_t> taken_;  // the slots in use, in the order their pairs came
  std::array<uint64_t, kCachedPairs> cachedKey_{};
  std::array<std::size_t, kCachedPairs> cachedSlot_{};
};

uint32_t Raw(const uint8_t* pixel) {
  uint32_t raw = 0;
  std::memcpy(&raw, pixel, 4);
  return raw;
}

// Sums kept by entry, merged as the histogram merges its entries.
void Renumber(std::vector<uint64_t>& counts, const std::vector<uint32_t>& renumbered,
              std::size_t entries) {
  std::vector<uint64_t> merged(entries, 0);
  for (std::size_t t = 0; t < counts.size(); ++t) merged[renumbered[t]] += counts[t];
  counts = std::move(merged);
}

// Grows the per-entry counts to the histogram's entries.
void Fit(PictureSurvey& survey) {
  const std::size_t entries = survey.histogram.entries().size();
  if (survey.interior.size() < entries) {
    survey.interior.resize(entries, 0);
    survey.transparentSides.resize(entries, 0);
  }
}

// The pixels from x to end whose neighbours above and below (where there are rows) both differ
// from raw: one loop without a branch a pixel for each case, which the compiler vectorises.
std::size_t Lonely(const uint8_t* above, const uint8_t* below, std::size_t x, std::size_t end,
                   uint32_t raw) {
  std::size_t lonely = 0;
  if (above != nullptr && below != nullptr) {
    for (std::size_t at = x; at < end; ++at) {
      lonely += static_cast<std::size_t>(Raw(above + at * 4) != raw) &
                static_cast<std::size_t>(Raw(below + at * 4) != raw);
    }
  } else if (above != nullptr || below != nullptr) {
    const uint8_t* const next = above != nullptr ? above : below;
    for (std::size_t at = x; at < end; ++at) lonely += Raw(next + at * 4) != raw;
  } else {
    lonely = end - x;
  }
  return lonely;
}

}  // namespace

PictureSurvey SurveyRgba(const Image& image, Stretches& stretches) {
  PictureSurvey survey;
  stretches.Clear();
  if (image.width <= 0 || image.height <= 0) return survey;
  const GradientSums gradient(image.width);
  const auto width = static_cast<std::size_t>(image.width);
  // Each thread keeps its table of pairs from one picture to the next.
  thread_local PairCounts pairs;
  pairs.Clear();
  std::vector<uint32_t> renumbered;
  // Alpha 0, never a shown pixel's, marks a free place.
  std::array<uint32_t, std::size_t{1} << kCachedValueBits> cachedRaw{};
  std::array<uint32_t, std::size_t{1} << kCachedValueBits> cachedEntry{};
  stretches.firstOfRow.reserve(static_cast<std::size_t>(image.height) + 1);
  for (int32_t y = 0; y < image.height; ++y) {
    stretches.firstOfRow.push_back(static_cast<uint32_t>(stretches.all.size()));
    const uint8_t* const row = image.rgba + static_cast<std::size_t>(y) * image.stride;
    const uint8_t* const above = y > 0 ? row - image.stride : nullptr;
    const uint8_t* const below = y + 1 < image.height ? row + image.stride : nullptr;
    for (std::size_t start = SkipTransparent(row, 0, width); start < width;) {
      // One run of shown pixels, from start to x, a stretch of one value at a time.
      std::size_t x = start;
      uint32_t previous = 0;
      while (x < width && row[x * 4 + 3] != 0) {
        const uint32_t raw = Raw(row + x * 4);
        std::size_t end = x + 1;
        while (end < width && Raw(row + end * 4) == raw) ++end;
        // The values met last, by a hash of their bytes, save most lookups in the histogram.
        const std::size_t cached = (raw * 0x9E3779B1u) >> (32 - kCachedValueBits);
        uint32_t entry = cachedEntry[cached];
        if (cachedRaw[cached] != raw) {
          entry = static_cast<uint32_t>(survey.histogram.EntryOf(KeyOf(row + x * 4), renumbered));
          if (!renumbered.empty()) {
            for (Stretch& stretch : stretches.all) stretch.entry = renumbered[stretch.entry];
            Renumber(survey.interior, renumbered, survey.histogram.entries().size());
            Renumber(survey.transparentSides, renumbered, survey.histogram.entries().size());
            pairs.Renumber(renumbered);
            if (x > start) previous = renumbered[previous];
            cachedRaw.fill(0);
          }
          cachedRaw[cached] = raw;
          cachedEntry[cached] = entry;
          Fit(survey);
        }
        stretches.all.push_back({entry, static_cast<uint16_t>(x), static_cast<uint16_t>(end - x)});
        gradient.Count(survey.histogram.entry(entry), x, end);
        // A stretch of two or more has a neighbour of its value in the line at every pixel,
        // one of a single pixel none.
        if (end - x > 1) survey.interior[entry] += end - x - Lonely(above, below, x, end, raw);
        if (x > start && previous != entry) pairs.Add(previous, entry);
        if (x == start && start > 0) ++survey.transparentSides[entry];
        previous = entry;
        x = end;
      }
      if (x < width) ++survey.transparentSides[previous];
      start = SkipTransparent(row, x, width);
    }
  }
  stretches.firstOfRow.push_back(static_cast<uint32_t>(stretches.all.size()));
  survey.histogram.Recount();
  survey.pairs = pairs.List();
  return survey;
}

}  // namespace xsub::reduce
