#include "reduce/indexed_survey.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "reduce/gradient_sums.h"

namespace xsub::reduce {
namespace {

constexpr uint16_t kHidden = 256;
constexpr uint16_t kPastPalette = 257;

// What each index stands for: the first index of its colour, so that two indices of one colour
// count as one value as their pixels would in RGBA; kHidden for one that shows nothing, and
// kPastPalette past the palette.
struct IndexValues {
  std::array<uint16_t, 256> of{};
  bool shared = false;  // two indices that show something stand for one value
  std::size_t paletteSize = 0;
};

uint32_t Word(const std::array<uint8_t, 4>& color) {
  uint32_t word = 0;
  std::memcpy(&word, color.data(), 4);
  return word;
}

IndexValues ValuesOf(std::span<const std::array<uint8_t, 4>> palette) {
  IndexValues values;
  values.of.fill(kPastPalette);
  values.paletteSize = std::min<std::size_t>(palette.size(), 256);
  // The first index of each colour, by a hash of its bytes: 512 places for 256 colours.
  constexpr std::size_t kPlaces = 512;
  std::array<uint32_t, kPlaces> words{};
  std::array<uint16_t, kPlaces> firsts{};
  std::array<bool, kPlaces> taken{};
  for (std::size_t i = 0; i < values.paletteSize; ++i) {
    if (palette[i][3] == 0) {
      values.of[i] = kHidden;
      continue;
    }
    const uint32_t word = Word(palette[i]);
    std::size_t place = (word * 0x9E3779B1u) >> 23;
    while (taken[place] && words[place] != word) place = (place + 1) % kPlaces;
    if (!taken[place]) {
      taken[place] = true;
      words[place] = word;
      firsts[place] = static_cast<uint16_t>(i);
    }
    values.of[i] = firsts[place];
    values.shared = values.shared || firsts[place] != i;
  }
  return values;
}

// The rows with each index that shares its value with another replaced by the value's first
// index, so that a stretch of one value is a stretch of one byte.
const uint8_t* OneIndexAValue(const IndexedImage& image, const IndexValues& values,
                              std::vector<uint8_t>& rows) {
  const auto width = static_cast<std::size_t>(image.width);
  std::array<uint8_t, 256> first{};
  for (std::size_t i = 0; i < 256; ++i) {
    first[i] = static_cast<uint8_t>(values.of[i] < kHidden ? values.of[i] : i);
  }
  rows.resize(width * static_cast<std::size_t>(image.height));
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const from = image.indices + static_cast<std::size_t>(y) * image.stride;
    uint8_t* const to = rows.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) to[x] = first[from[x]];
  }
  return rows.data();
}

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

// same[x] = 1 where the pixel above or below (where there are rows) holds row[x]'s byte: loops
// without a branch a pixel, which the compiler vectorises.
void MarkSame(const uint8_t* row, const uint8_t* above, const uint8_t* below, std::size_t width,
              uint8_t* same) {
  if (above != nullptr && below != nullptr) {
    for (std::size_t x = 0; x < width; ++x) {
      same[x] = static_cast<uint8_t>((row[x] == above[x]) | (row[x] == below[x]));
    }
  } else if (above != nullptr || below != nullptr) {
    const uint8_t* const next = above != nullptr ? above : below;
    for (std::size_t x = 0; x < width; ++x) same[x] = static_cast<uint8_t>(row[x] == next[x]);
  } else {
    std::memset(same, 0, width);
  }
}

// The ones among count bytes of 0 or 1 from same, which holds 8 readable bytes past them.
uint64_t CountSame(const uint8_t* same, std::size_t count) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint64_t sum = 0;
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, same + at, 8);
    sum += (bytes * kOnes) >> 56;  // the sum of the eight bytes, at most 8, in the top byte
  }
  if (at == count) return sum;
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, same + at, 8);
    bytes &= ~uint64_t{0} >> (64 - 8 * (count - at));
    return sum + ((bytes * kOnes) >> 56);
  }
  for (; at < count; ++at) sum += same[at];
  return sum;
}

// Pairs of values side by side, in a table of every pair, listed in the order first met.
class ValuePairs {
 public:
  void Add(uint16_t a, uint16_t b) {
    const auto low = std::min(a, b);
    const auto high = std::max(a, b);
    uint32_t& place = place_[static_cast<std::size_t>(low) << 8 | high];
    if (place == 0) {
      met_.push_back({low, high, 0});
      place = static_cast<uint32_t>(met_.size());
    }
    ++met_[place - 1].sides;
  }
  void Clear() {
    for (const NeighbourPair& pair : met_) place_[pair.low << 8 | pair.high] = 0;
    met_.clear();
  }
  const std::vector<NeighbourPair>& met() const { return met_; }

 private:
  std::vector<uint32_t> place_ = std::vector<uint32_t>(256 * 256, 0);  // in met_, plus one
  std::vector<NeighbourPair> met_;
};

struct ValueSums {
  HistogramEntry entry;
  uint64_t interior = 0;
  uint64_t transparentSides = 0;
  uint32_t order = UINT32_MAX;  // of the value's first pixel among the values
};

Error PastPalette(uint8_t index, std::size_t pixel, std::size_t paletteSize) {
  return Error{Errc::kIndexPastPalette,
               "index " + std::to_string(index) + " at pixel " + std::to_string(pixel) +
                   " has no colour in a palette of " + std::to_string(paletteSize)};
}

// The survey's lists, in the order of the values' first pixels, as SurveyRgba meets them.
void ListByEntry(const std::array<ValueSums, 256>& sums, uint32_t valuesMet,
                 const ValuePairs& pairs, const IndexValues& values, PictureSurvey& survey,
                 std::array<uint32_t, 256>& entryOfIndex) {
  std::vector<uint16_t> byOrder(valuesMet);
  for (std::size_t value = 0; value < 256; ++value) {
    if (sums[value].order != UINT32_MAX) byOrder[sums[value].order] = static_cast<uint16_t>(value);
  }
  std::array<uint32_t, 256> entryOfValue{};
  for (uint32_t entry = 0; entry < valuesMet; ++entry) {
    const ValueSums& value = sums[byOrder[entry]];
    survey.histogram.Append(value.entry);
    survey.interior.push_back(value.interior);
    survey.transparentSides.push_back(value.transparentSides);
    entryOfValue[byOrder[entry]] = entry;
  }
  survey.pairs.reserve(pairs.met().size());
  for (const NeighbourPair& pair : pairs.met()) {
    const uint32_t a = entryOfValue[pair.low];
    const uint32_t b = entryOfValue[pair.high];
    survey.pairs.push_back({std::min(a, b), std::max(a, b), pair.sides});
  }
  for (std::size_t i = 0; i < 256; ++i) {
    const uint16_t value = values.of[i];
    entryOfIndex[i] =
        value < kHidden && sums[value].order != UINT32_MAX ? entryOfValue[value] : kNoEntry;
  }
}

}  // namespace

std::optional<Error> SurveyIndexed(const IndexedImage& image, PictureSurvey& survey,
                                   std::array<uint32_t, 256>& entryOfIndex) {
  const IndexValues values = ValuesOf(image.palette);
  const auto width = static_cast<std::size_t>(image.width);
  // Each thread keeps its rows and tables from one picture to the next.
  thread_local std::vector<uint8_t> oneAValue;
  thread_local std::vector<uint8_t> same;
  thread_local ValuePairs pairs;
  pairs.Clear();
  const uint8_t* const pixels =
      values.shared ? OneIndexAValue(image, values, oneAValue) : image.indices;
  const std::size_t stride = values.shared ? width : image.stride;
  same.resize(width + 8);
  std::array<ValueSums, 256> sums{};
  uint32_t valuesMet = 0;
  const GradientSums gradient(std::max(image.width, 1));
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = pixels + static_cast<std::size_t>(y) * stride;
    MarkSame(row, y > 0 ? row - stride : nullptr, y + 1 < image.height ? row + stride : nullptr,
             width, same.data());
    uint16_t previous = kHidden;
    for (std::size_t x = 0; x < width;) {
      const uint8_t index = row[x];
      const std::size_t end = RunEnd(row, x + 1, width, index);
      const uint16_t value = values.of[index];
      if (value == kPastPalette) {
        return PastPalette(index, static_cast<std::size_t>(y) * width + x, values.paletteSize);
      }
      if (value == kHidden) {
        if (previous != kHidden) ++sums[previous].transparentSides;
        previous = kHidden;
        x = end;
        continue;
      }
      ValueSums& into = sums[value];
      if (into.order == UINT32_MAX) {
        into.order = valuesMet++;
        into.entry.key = KeyOf(image.palette[value].data());
      }
      if (x > 0 && previous == kHidden) ++into.transparentSides;
      if (x > 0 && previous != kHidden) pairs.Add(previous, value);
      gradient.Count(into.entry, x, end);
      // A stretch of two or more has a neighbour of its value in the line at every pixel, one
      // of a single pixel none.
      if (end - x > 1) into.interior += CountSame(same.data() + x, end - x);
      previous = value;
      x = end;
    }
  }
  ListByEntry(sums, valuesMet, pairs, values, survey, entryOfIndex);
  return std::nullopt;
}

}  // namespace xsub::reduce
