#include "reduce/picture_survey.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "reduce/backgrounds.h"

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
  static constexpr uint32_t kCachedPairBits = 10;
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

// The gradient behind each column, summed from the left, so that a stretch of pixels is counted
// in one step.
class GradientSums {
 public:
  explicit GradientSums(int32_t width) {
    const std::vector<Color> columns = GradientColumns(width);
    const std::vector<uint64_t> squares = GradientSquares(columns);
    sums_.resize(columns.size() + 1);
    for (std::size_t x = 0; x < columns.size(); ++x) {
      for (std::size_t channel = 0; channel < 3; ++channel) {
        sums_[x + 1][channel] = sums_[x][channel] + columns[x][channel];
      }
      sums_[x + 1][3] = sums_[x][3] + squares[x];
    }
  }
  // Counts the pixels of columns from to end of one row into into.
  void Count(HistogramEntry& into, std::size_t from, std::size_t end) const {
    const std::array<uint64_t, 4>& low = sums_[from];
    const std::array<uint64_t, 4>& high = sums_[end];
    into.count += end - from;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      into.gradientSum[channel] += high[channel] - low[channel];
    }
    into.gradientSquares += high[3] - low[3];
  }

 private:
  std::vector<std::array<uint64_t, 4>> sums_;
};

// The first position at or after x (of width) whose byte is not index, eight bytes a step.
std::size_t RunEnd(const uint8_t* row, std::size_t x, std::size_t width, uint8_t index) {
  const uint64_t repeated = 0x0101010101010101u * index;
  for (; x + 8 <= width; x += 8) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, row + x, 8);
    const uint64_t other = bytes ^ repeated;
    if (other != 0) {
      // The lowest byte in memory is the lowest in the word on a little-endian machine; on
      // another, the byte loop below finds it.
      if constexpr (std::endian::native == std::endian::little) {
        return x + static_cast<std::size_t>(std::countr_zero(other)) / 8;
      }
      break;
    }
  }
  while (x < width && row[x] == index) ++x;
  return x;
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

std::optional<Error> SurveyIndexed(const IndexedImage& image, PictureSurvey& survey,
                                   std::array<uint32_t, 256>& entryOfIndex) {
  constexpr uint16_t kHidden = 256;
  constexpr uint16_t kPastPalette = 257;
  // Each index stands for the first index of its value, or for nothing shown, so that two
  // indices of one colour count as one value, as its pixels would in RGBA.
  std::array<uint16_t, 256> valueOf{};
  const std::size_t paletteSize = std::min<std::size_t>(image.palette.size(), 256);
  for (std::size_t i = 0; i < 256; ++i) {
    valueOf[i] = kPastPalette;
    if (i >= paletteSize) continue;
    valueOf[i] = image.palette[i][3] == 0 ? kHidden : static_cast<uint16_t>(i);
    for (std::size_t j = 0; j < i && valueOf[i] == i; ++j) {
      if (image.palette[j] == image.palette[i]) valueOf[i] = static_cast<uint16_t>(j);
    }
  }
  // Indices whose value no other index shares.
  std::array<bool, 256> lonely{};
  for (std::size_t i = 0; i < 256; ++i) {
    lonely[i] = valueOf[i] == i && std::count(valueOf.begin(), valueOf.end(), valueOf[i]) == 1;
  }
  struct Sums {
    HistogramEntry entry;
    uint64_t interior = 0;
    uint64_t transparentSides = 0;
    uint32_t order = UINT32_MAX;  // of the value's first pixel among the values
  };
  std::array<Sums, 256> sums{};
  uint32_t valuesMet = 0;
  thread_local PairCounts pairs;  // of values, renumbered to entries at the end
  pairs.Clear();
  const GradientSums gradient(std::max(image.width, 1));
  const auto width = static_cast<std::size_t>(image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = image.indices + static_cast<std::size_t>(y) * image.stride;
    const uint8_t* const above = y > 0 ? row - image.stride : nullptr;
    const uint8_t* const below = y + 1 < image.height ? row + image.stride : nullptr;
    uint16_t previous = kHidden;
    for (std::size_t x = 0; x < width;) {
      const uint8_t index = row[x];
      std::size_t end = RunEnd(row, x + 1, width, index);
      const uint16_t value = valueOf[index];
      if (value == kPastPalette) {
        return Error{Errc::kIndexPastPalette,
                     "index " + std::to_string(index) + " at pixel " +
                         std::to_string(static_cast<std::size_t>(y) * width + x) +
                         " has no colour in a palette of " + std::to_string(paletteSize)};
      }
      // Runs of other indices of the same value join this one.
      while (value != kHidden && end < width && valueOf[row[end]] == value) ++end;
      if (value == kHidden) {
        if (previous != kHidden) ++sums[previous].transparentSides;
        previous = kHidden;
        x = end;
        continue;
      }
      Sums& into = sums[value];
      if (into.order == UINT32_MAX) {
        into.order = valuesMet++;
        const std::array<uint8_t, 4>& rgba = image.palette[value];
        into.entry.key = KeyOf(rgba.data());
      }
      if (x > 0 && previous == kHidden) ++into.transparentSides;
      if (x > 0 && previous != kHidden) pairs.Add(previous, value);
      gradient.Count(into.entry, x, end);
      if (end - x > 1) {
        // An index of a value of its own matches its own byte alone.
        const bool alone = lonely[index];
        for (std::size_t column = x; column < end; ++column) {
          const bool up = above != nullptr &&
                          (alone ? above[column] == index : valueOf[above[column]] == value);
          const bool down = below != nullptr &&
                            (alone ? below[column] == index : valueOf[below[column]] == value);
          into.interior += up || down;
        }
      }
      previous = value;
      x = end;
    }
  }
  // The values in the order of their first pixels, as SurveyRgba meets them.
  std::vector<uint16_t> byOrder(valuesMet);
  for (std::size_t value = 0; value < 256; ++value) {
    if (sums[value].order != UINT32_MAX) byOrder[sums[value].order] = static_cast<uint16_t>(value);
  }
  std::vector<uint32_t> entryOfValue(256, 0);
  for (uint32_t entry = 0; entry < valuesMet; ++entry) {
    const Sums& value = sums[byOrder[entry]];
    survey.histogram.Append(value.entry);
    survey.interior.push_back(value.interior);
    survey.transparentSides.push_back(value.transparentSides);
    entryOfValue[byOrder[entry]] = entry;
  }
  pairs.Renumber(entryOfValue);
  survey.pairs = pairs.List();
  for (std::size_t i = 0; i < 256; ++i) {
    const uint16_t value = valueOf[i];
    entryOfIndex[i] =
        value < 256 && sums[value].order != UINT32_MAX ? entryOfValue[value] : kNoEntry;
  }
  return std::nullopt;
}

}  // namespace xsub::reduce
