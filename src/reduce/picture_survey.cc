#include "picture_survey.h"

#include <algorithm>
#include <cstring>

#include "backgrounds.h"

namespace xsub::reduce {
namespace {

constexpr uint64_t kNoPair = 0;

// Neighbouring pairs of distinct entries, counted. A pair's key holds the lower entry in its
// high half and the higher in its low half, which is never 0 for two distinct entries.
class PairCounts {
 public:
  void Add(uint32_t a, uint32_t b, uint64_t sides = 1) {
    const uint64_t key = a < b ? uint64_t{a} << 32 | b : uint64_t{b} << 32 | a;
    if (key == lastKey_) {
      counts_[lastSlot_] += sides;
      return;
    }
    if ((used_ + 1) * 2 > keys_.size()) Grow();
    const std::size_t slot = Find(key);
    if (keys_[slot] == kNoPair) {
      keys_[slot] = key;
      ++used_;
    }
    counts_[slot] += sides;
    lastKey_ = key;
    lastSlot_ = slot;
  }
  // The pairs with their entries renumbered; pairs of entries merged into one drop out.
  void Renumber(const std::vector<uint32_t>& renumbered) {
    PairCounts old = std::move(*this);
    *this = PairCounts();
    for (std::size_t slot = 0; slot < old.keys_.size(); ++slot) {
      if (old.keys_[slot] == kNoPair) continue;
      const uint32_t a = renumbered[static_cast<uint32_t>(old.keys_[slot] >> 32)];
      const uint32_t b = renumbered[static_cast<uint32_t>(old.keys_[slot])];
      if (a != b) Add(a, b, old.counts_[slot]);
    }
  }
  // In the order of their entries, the same whatever order the pairs came in.
  std::vector<NeighbourPair> Sorted() const {
    std::vector<NeighbourPair> pairs;
    pairs.reserve(used_);
    for (std::size_t slot = 0; slot < keys_.size(); ++slot) {
      if (keys_[slot] == kNoPair) continue;
      pairs.push_back({static_cast<uint32_t>(keys_[slot] >> 32), static_cast<uint32_t>(keys_[slot]),
                       counts_[slot]});
    }
    std::sort(pairs.begin(), pairs.end(), [](const NeighbourPair& a, const NeighbourPair& b) {
      return a.low != b.low ? a.low < b.low : a.high < b.high;
    });
    return pairs;
  }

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

}  // namespace

PictureSurvey SurveyRgba(const Image& image, std::vector<uint32_t>& positions) {
  PictureSurvey survey;
  if (image.width <= 0 || image.height <= 0) return survey;
  const std::vector<Color> gradient = GradientColumns(image.width);
  const std::vector<uint64_t> gradientSquares = GradientSquares(gradient);
  const auto width = static_cast<std::size_t>(image.width);
  PairCounts pairs;
  std::vector<uint32_t> renumbered;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = image.rgba + static_cast<std::size_t>(y) * image.stride;
    const bool up = y > 0;
    const bool down = y + 1 < image.height;
    uint32_t lastRaw = 0;  // alpha 0: never a shown pixel's
    uint32_t entry = 0;
    for (std::size_t start = SkipTransparent(row, 0, width); start < width;) {
      // One run of shown pixels, from start to end.
      std::size_t end = start;
      uint32_t previous = 0;
      for (; end < width && row[end * 4 + 3] != 0; ++end) {
        const uint8_t* const pixel = row + end * 4;
        const uint32_t raw = Raw(pixel);
        const bool sameAsLeft = end > start && raw == lastRaw;
        if (raw != lastRaw) {
          entry = static_cast<uint32_t>(survey.histogram.EntryOf(KeyOf(pixel), renumbered));
          if (!renumbered.empty()) {
            for (uint32_t& position : positions) position = renumbered[position];
            Renumber(survey.interior, renumbered, survey.histogram.entries().size());
            Renumber(survey.transparentSides, renumbered, survey.histogram.entries().size());
            pairs.Renumber(renumbered);
            if (end > start) previous = renumbered[previous];
          }
          lastRaw = raw;
          Fit(survey);
        }
        positions.push_back(entry);
        survey.histogram.Count(entry, gradient[end], gradientSquares[end]);
        const bool inLine = sameAsLeft || (end + 1 < width && Raw(pixel + 4) == raw);
        if (inLine && ((up && Raw(pixel - image.stride) == raw) ||
                       (down && Raw(pixel + image.stride) == raw))) {
          ++survey.interior[entry];
        }
        if (end > start && previous != entry) pairs.Add(previous, entry);
        if (end == start && start > 0) ++survey.transparentSides[entry];
        previous = entry;
      }
      if (end < width) ++survey.transparentSides[previous];
      lastRaw = 0;
      start = SkipTransparent(row, end, width);
    }
  }
  survey.pairs = pairs.Sorted();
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
  struct Sums {
    HistogramEntry entry;
    uint64_t interior = 0;
    uint64_t transparentSides = 0;
    uint32_t order = UINT32_MAX;  // of the value's first pixel among the values
  };
  std::array<Sums, 256> sums{};
  uint32_t valuesMet = 0;
  PairCounts pairs;  // of values, renumbered to entries at the end
  const std::vector<Color> gradient = GradientColumns(std::max(image.width, 1));
  const std::vector<uint64_t> gradientSquares = GradientSquares(gradient);
  const auto width = static_cast<std::size_t>(image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = image.indices + static_cast<std::size_t>(y) * image.stride;
    const uint8_t* const above = y > 0 ? row - image.stride : nullptr;
    const uint8_t* const below = y + 1 < image.height ? row + image.stride : nullptr;
    uint16_t previous = kHidden;
    for (std::size_t x = 0; x < width;) {
      const uint8_t index = row[x];
      std::size_t end = x + 1;
      while (end < width && row[end] == index) ++end;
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
      into.entry.count += end - x;
      for (std::size_t column = x; column < end; ++column) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
          into.entry.gradientSum[channel] += gradient[column][channel];
        }
        into.entry.gradientSquares += gradientSquares[column];
        const bool inLine = end - x > 1;
        if (inLine && ((above != nullptr && valueOf[above[column]] == value) ||
                       (below != nullptr && valueOf[below[column]] == value))) {
          ++into.interior;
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
  survey.pairs = pairs.Sorted();
  for (std::size_t i = 0; i < 256; ++i) {
    const uint16_t value = valueOf[i];
    entryOfIndex[i] =
        value < 256 && sums[value].order != UINT32_MAX ? entryOfValue[value] : kNoEntry;
  }
  return std::nullopt;
}

}  // namespace xsub::reduce
