#include "reduce/indexed_survey.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "reduce/backgrounds.h"
#include "reduce/color_histogram.h"

namespace xsub::reduce {
namespace {

// Values past the palette's 256: what shows nothing, the start of a row (beside which nothing
// is counted), and an index the palette lacks.
constexpr uint16_t kHidden = 256;
constexpr uint16_t kRowStart = 257;
constexpr uint16_t kPastPalette = 258;
constexpr std::size_t kValues = 258;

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

// Pairs of values side by side, in a table of every pair, listed in the order first met: those
// of two shown values, and of a shown value and nothing (its transparent sides), so that a
// stretch counts its left side the same way whatever lies there.
class ValuePairs {
 public:
  void Add(uint16_t a, uint16_t b) {
    const auto low = std::min(a, b);
    const auto high = std::max(a, b);
    uint32_t& place = place_[std::size_t{low} * kValues + high];
    if (place == 0) {
      met_.push_back({low, high, 0});
      place = static_cast<uint32_t>(met_.size());
    }
    ++met_[place - 1].sides;
  }
  void Clear() {
    for (const NeighbourPair& pair : met_) place_[std::size_t{pair.low} * kValues + pair.high] = 0;
    met_.clear();
  }
  const std::vector<NeighbourPair>& met() const { return met_; }
  // Where in met() the pair of a and b, met already, lies; and more sides of the pair there.
  std::size_t PlaceOf(uint16_t a, uint16_t b) const {
    return place_[std::size_t{std::min(a, b)} * kValues + std::max(a, b)] - 1;
  }
  void AddSides(std::size_t place, uint64_t sides) { met_[place].sides += sides; }

 private:
  std::vector<uint32_t> place_ = std::vector<uint32_t>(kValues * kValues, 0);  // in met_, plus one
  std::vector<NeighbourPair> met_;
};

// The gradient behind the columns summed from the left, packed so that a stretch adds three
// words: red and green, blue and the pixel count, 32 bits each, and the squares.
struct PackedSums {
  uint64_t redGreen = 0;
  uint64_t blueCount = 0;
  uint64_t squares = 0;
};

std::vector<PackedSums> PackedGradient(int32_t width) {
  const std::vector<Color> columns = GradientColumns(width);
  const std::vector<uint64_t> squares = GradientSquares(columns);
  std::vector<PackedSums> sums(columns.size() + 1);
  for (std::size_t x = 0; x < columns.size(); ++x) {
    sums[x + 1].redGreen = sums[x].redGreen + (uint64_t{columns[x][1]} << 32 | columns[x][0]);
    sums[x + 1].blueCount = sums[x].blueCount + (uint64_t{1} << 32 | columns[x][2]);
    sums[x + 1].squares = sums[x].squares + squares[x];
  }
  return sums;
}

// What each stretch adds to its value, kept apart from the rest so that they share cache lines.
struct HotSums {
  PackedSums gradient;
  uint64_t interior = 0;
};

// Rows after which a value's packed sums are moved into its entry before a 32-bit field can
// overflow: each row adds at most 255 a pixel to each.
int32_t RowsBetweenFlushes(int32_t width) {
  return static_cast<int32_t>(UINT32_MAX / (255u * static_cast<uint32_t>(std::max(width, 1))));
}

struct ValueSums {
  HistogramEntry entry;
  uint64_t interior = 0;
  uint32_t order = UINT32_MAX;  // of the value's first pixel among the values
};

void Flush(HotSums& hot, ValueSums& into) {
  into.entry.gradientSum[0] += hot.gradient.redGreen & UINT32_MAX;
  into.entry.gradientSum[1] += hot.gradient.redGreen >> 32;
  into.entry.gradientSum[2] += hot.gradient.blueCount & UINT32_MAX;
  into.entry.count += hot.gradient.blueCount >> 32;
  into.entry.gradientSquares += hot.gradient.squares;
  into.interior += hot.interior;
  hot = HotSums{};
}

Error PastPalette(uint8_t index, std::size_t pixel, std::size_t paletteSize) {
  return Error{Errc::kIndexPastPalette,
               "index " + std::to_string(index) + " at pixel " + std::to_string(pixel) +
                   " has no colour in a palette of " + std::to_string(paletteSize)};
}

// The survey's lists, in the order of the values' first pixels, as SurveyRgba meets them.
void ListByEntry(const std::array<ValueSums, kValues>& sums, uint32_t valuesMet,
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
    survey.transparentSides.push_back(0);  // from the pairs beside nothing, below
    entryOfValue[byOrder[entry]] = entry;
  }
  survey.pairs.reserve(pairs.met().size());
  for (const NeighbourPair& pair : pairs.met()) {
    if (pair.high == kRowStart || pair.low == kHidden) continue;
    if (pair.high == kHidden) {
      survey.transparentSides[entryOfValue[pair.low]] += pair.sides;
      continue;
    }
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

// A stretch of the row last counted, kept where the next row holds the same indices.
struct RowStretch {
  uint16_t value = 0;
  uint32_t x = 0;
  uint32_t end = 0;
};

// Counts the rows one at a time. A row that holds the same indices as the one above it (a box,
// the straight strokes of letters, the gap between two lines) adds what that one added, but
// for its interior pixels, which all have their neighbour above: that is told once for the
// first such row from the stretches of the one above, and added whole to every other.
class IndexedSurveyor {
 public:
  IndexedSurveyor(const IndexedImage& image, ValuePairs& pairs)
      : image_(image),
        values_(ValuesOf(image.palette)),
        width_(static_cast<std::size_t>(image.width)),
        pairs_(pairs),
        gradient_(PackedGradient(std::max(image.width, 1))),
        flushRows_(RowsBetweenFlushes(image.width)) {
    // What shows nothing is counted like a value, into sums never listed.
    sums_[kHidden].order = 0;
  }

  std::optional<Error> Survey(PictureSurvey& survey, std::array<uint32_t, 256>& entryOfIndex) {
    // Each thread keeps its rows from one picture to the next, but for a large picture's.
    thread_local std::vector<uint8_t> oneAValue;
    thread_local std::vector<uint8_t> sameRow;  // 8 bytes longer than a row, for CountSame
    const uint8_t* const pixels =
        values_.shared ? OneIndexAValue(image_, values_, oneAValue) : image_.indices;
    const std::size_t stride = values_.shared ? width_ : image_.stride;
    sameRow.resize(width_ + 8);
    std::optional<Error> error = CountRows(pixels, stride, sameRow.data());
    if (oneAValue.capacity() > kMostKeptBytes) oneAValue = {};
    if (error) return error;
    FlushAll();
    ListByEntry(sums_, static_cast<uint32_t>(met_.size()), pairs_, values_, survey, entryOfIndex);
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kMostKeptBytes = std::size_t{1} << 24;  // 16 MB

  std::optional<Error> CountRows(const uint8_t* pixels, std::size_t stride, uint8_t* same) {
    bool sameAsAbove = false;
    for (int32_t y = 0; y < image_.height; ++y) {
      const uint8_t* const row = pixels + static_cast<std::size_t>(y) * stride;
      const uint8_t* const below = y + 1 < image_.height ? row + stride : nullptr;
      const bool sameBelow = below != nullptr && std::memcmp(row, below, width_) == 0;
      if (sameAsAbove) {
        Repeat();
      } else {
        MarkSame(row, y > 0 ? row - stride : nullptr, below, width_, same);
        if (std::optional<Error> error = CountRow(row, y, sameBelow, same)) return error;
      }
      sameAsAbove = sameBelow;
      if ((y + 1) % flushRows_ == 0) FlushAll();
    }
    return std::nullopt;
  }

  // Every stretch, of a value or of nothing, is counted alike, without a branch on which.
  std::optional<Error> CountRow(const uint8_t* row, int32_t y, bool keep, const uint8_t* same) {
    const PackedSums* const columns = gradient_.data();
    repeat_.clear();
    repeatPairs_.clear();
    // Room for a stretch a pixel, written every time and kept only where asked: a store costs
    // less than a branch on it.
    stretches_.resize(width_);
    kept_ = 0;
    uint16_t previous = kRowStart;
    for (std::size_t x = 0; x < width_;) {
      const uint8_t index = row[x];
      const std::size_t end = RunEnd(row, x + 1, width_, index);
      const uint16_t value = values_.of[index];
      if (value == kPastPalette) {
        return PastPalette(index, static_cast<std::size_t>(y) * width_ + x, values_.paletteSize);
      }
      if (sums_[value].order == UINT32_MAX) Meet(value);
      HotSums& into = hot_[value];
      into.gradient.redGreen += columns[end].redGreen - columns[x].redGreen;
      into.gradient.blueCount += columns[end].blueCount - columns[x].blueCount;
      into.gradient.squares += columns[end].squares - columns[x].squares;
      // A stretch of two or more has a neighbour of its value in the line at every pixel, one
      // of a single pixel none.
      into.interior += CountSame(same + x, end - x) & (uint64_t{0} - (end - x > 1));
      pairs_.Add(previous, value);
      stretches_[kept_] = {value, static_cast<uint32_t>(x), static_cast<uint32_t>(end)};
      kept_ += keep ? 1 : 0;
      previous = value;
      x = end;
    }
    return std::nullopt;
  }

  void Meet(uint16_t value) {
    sums_[value].order = static_cast<uint32_t>(met_.size());
    sums_[value].entry.key = KeyOf(image_.palette[value].data());
    met_.push_back(value);
  }

  // What the row of the kept stretches adds, as a row below one of the same indices.
  void TellRepeat() {
    const PackedSums* const columns = gradient_.data();
    std::array<int32_t, kValues> placeOf;
    placeOf.fill(-1);
    uint16_t previous = kRowStart;
    for (std::size_t s = 0; s < kept_; ++s) {
      const RowStretch& stretch = stretches_[s];
      if (placeOf[stretch.value] < 0) {
        placeOf[stretch.value] = static_cast<int32_t>(repeat_.size());
        repeat_.push_back({stretch.value, {}});
      }
      HotSums& into = repeat_[static_cast<std::size_t>(placeOf[stretch.value])].second;
      into.gradient.redGreen += columns[stretch.end].redGreen - columns[stretch.x].redGreen;
      into.gradient.blueCount += columns[stretch.end].blueCount - columns[stretch.x].blueCount;
      into.gradient.squares += columns[stretch.end].squares - columns[stretch.x].squares;
      if (stretch.end - stretch.x > 1) into.interior += stretch.end - stretch.x;
      // Each pair once, with its count.
      const std::size_t place = pairs_.PlaceOf(previous, stretch.value);
      if (place >= pairSlot_.size()) pairSlot_.resize(pairs_.met().size(), -1);
      if (pairSlot_[place] < 0) {
        pairSlot_[place] = static_cast<int32_t>(repeatPairs_.size());
        repeatPairs_.push_back({place, 0});
      }
      ++repeatPairs_[static_cast<std::size_t>(pairSlot_[place])].second;
      previous = stretch.value;
    }
    for (const auto& pair : repeatPairs_) pairSlot_[pair.first] = -1;
  }

  void Repeat() {
    if (repeat_.empty()) TellRepeat();
    for (const auto& [value, adds] : repeat_) {
      HotSums& into = hot_[value];
      into.gradient.redGreen += adds.gradient.redGreen;
      into.gradient.blueCount += adds.gradient.blueCount;
      into.gradient.squares += adds.gradient.squares;
      into.interior += adds.interior;
    }
    for (const auto& [place, sides] : repeatPairs_) pairs_.AddSides(place, sides);
  }

  void FlushAll() {
    for (const uint16_t value : met_) Flush(hot_[value], sums_[value]);
    Flush(hot_[kHidden], sums_[kHidden]);
  }

  const IndexedImage& image_;
  const IndexValues values_;
  const std::size_t width_;
  ValuePairs& pairs_;
  const std::vector<PackedSums> gradient_;
  const int32_t flushRows_;
  std::array<ValueSums, kValues> sums_{};
  std::array<HotSums, kValues> hot_{};
  std::vector<uint16_t> met_;
  std::vector<RowStretch> stretches_;
  std::size_t kept_ = 0;  // of stretches_, those of the row last counted where they are kept
  std::vector<std::pair<uint16_t, HotSums>> repeat_;
  std::vector<std::pair<std::size_t, uint64_t>> repeatPairs_;
  std::vector<int32_t> pairSlot_;  // of each pair met, its place in repeatPairs_ or -1
};

}  // namespace

std::optional<Error> SurveyIndexed(const IndexedImage& image, PictureSurvey& survey,
                                   std::array<uint32_t, 256>& entryOfIndex) {
  // Each thread keeps its table of pairs from one picture to the next.
  thread_local ValuePairs pairs;
  pairs.Clear();
  return IndexedSurveyor(image, pairs).Survey(survey, entryOfIndex);
}

}  // namespace xsub::reduce
