#include "inks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cost_terms.h"

namespace xsub::reduce {
namespace {

// An ink covers at least one pixel in kInkShare of those shown, and never fewer than
// kMinInkPixels: a glyph's fill at the smallest sizes still has that many. At least one of its
// pixels in kInteriorShare lies inside an area of the ink (see InteriorPixels): blends lie along
// edges, where a run of one value along an edge has other values on either side.
constexpr uint64_t kInkShare = 512;
constexpr uint64_t kMinInkPixels = 16;
constexpr uint64_t kInteriorShare = 4;
// Looks this close in every channel are one colour to the eye: such values form a gradient, not
// inks of their own.
constexpr int kSameColorLevels = 8;
// An entry of the picture before that holds an ink's colour holds it within this.
constexpr int kKeptColorLevels = 2;
// Showing an ink off by more than this (the distance of the colours, over every background)
// is seen.
constexpr int64_t kVisibleLevels = 24;

int ChannelDistance(const Color& a, const Color& b) {
  int most = 0;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    most = std::max(most, std::abs(int{a[channel]} - int{b[channel]}));
  }
  return most;
}

bool HeldBy(const Color& look, const std::optional<Palette>& palette) {
  if (!palette) return false;
  return std::any_of(palette->begin(), palette->end(), [&](const Color& color) {
    return ChannelDistance(color, look) <= kKeptColorLevels;
  });
}

bool SameAs(const uint8_t* pixel, const uint8_t* other) {
  return std::memcmp(pixel, other, 4) == 0;
}

// For each entry, its pixels that hold the same value as a neighbour in the line and one in the
// column: a corner of a square of one value, which blends along an edge never make.
std::vector<uint64_t> InteriorPixels(const Image& image, const std::vector<uint32_t>& positions,
                                     std::size_t entryCount) {
  std::vector<uint64_t> interior(entryCount, 0);
  std::size_t next = 0;
  const auto width = static_cast<std::size_t>(image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = image.rgba + static_cast<std::size_t>(y) * image.stride;
    const bool up = y > 0;
    const bool down = y + 1 < image.height;
    for (std::size_t x = SkipTransparent(row, 0, width); x < width;) {
      const uint8_t* const pixel = row + x * 4;
      const uint32_t entry = positions[next++];
      const bool inLine =
          (x > 0 && SameAs(pixel, pixel - 4)) || (x + 1 < width && SameAs(pixel, pixel + 4));
      if (inLine && ((up && SameAs(pixel, pixel - image.stride)) ||
                     (down && SameAs(pixel, pixel + image.stride)))) {
        ++interior[entry];
      }
      ++x;
      if (x < width && row[x * 4 + 3] == 0) x = SkipTransparent(row, x, width);
    }
  }
  return interior;
}

std::vector<InkValue> Candidates(const ColorHistogram& histogram, const Targets& targets,
                                 const std::vector<uint64_t>& interior,
                                 const std::optional<Palette>& previous) {
  const uint64_t share = std::max(kMinInkPixels, histogram.pixels() / kInkShare);
  std::vector<InkValue> candidates;
  const std::vector<HistogramEntry>& entries = histogram.entries();
  for (std::size_t t = 0; t < entries.size(); ++t) {
    if (entries[t].count < kMinInkPixels || interior[t] * kInteriorShare < entries[t].count) {
      continue;
    }
    const Color look = MeanLook(targets.perPixel[t]);
    if (entries[t].count < share && !HeldBy(look, previous)) continue;
    candidates.push_back({t, look, entries[t].count, OpaqueCost(targets.perPixel[t], look), false});
  }
  return candidates;
}

}  // namespace

std::vector<InkValue> FindInks(const Image& image, const std::vector<uint32_t>& positions,
                               const ColorHistogram& histogram, const Targets& targets,
                               const std::optional<Palette>& previous) {
  const std::vector<InkValue> candidates = Candidates(
      histogram, targets, InteriorPixels(image, positions, histogram.entries().size()), previous);
  std::vector<InkValue> inks;
  uint32_t mostAlpha = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    bool alone = true;
    for (std::size_t j = 0; j < candidates.size() && alone; ++j) {
      alone = i == j || ChannelDistance(candidates[i].look, candidates[j].look) > kSameColorLevels;
    }
    if (!alone) continue;
    inks.push_back(candidates[i]);
    mostAlpha = std::max(mostAlpha, histogram.entries()[candidates[i].entry].key & 0xFFu);
  }
  for (InkValue& ink : inks) {
    ink.text = (histogram.entries()[ink.entry].key & 0xFFu) >= mostAlpha - mostAlpha / 8;
  }
  std::stable_sort(inks.begin(), inks.end(), [](const InkValue& a, const InkValue& b) {
    return a.text != b.text ? a.text : a.pixels > b.pixels;
  });
  return inks;
}

std::vector<Color> PinnedColors(const std::vector<InkValue>& inks) {
  std::vector<Color> pinned;
  for (const InkValue& ink : inks) {
    if (ink.text && pinned.size() < 3) pinned.push_back(ink.look);
  }
  return pinned;
}

std::vector<Ink> LostInks(const std::vector<InkValue>& inks, const ColorHistogram& histogram,
                          const std::vector<EntryChoice>& choices,
                          const std::vector<uint8_t>& labels) {
  constexpr int64_t kVisible = kBackgroundCount * kScaledSquare * kVisibleLevels * kVisibleLevels;
  std::vector<Ink> lost;
  for (const InkValue& ink : inks) {
    const uint8_t index = labels[ink.entry];
    if (choices[ink.entry].costs[index] - ink.lookCost <= kVisible) continue;
    const RgbaKey key = histogram.entries()[ink.entry].key;
    lost.push_back({Color{static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
                          static_cast<uint8_t>(key >> 8)},
                    static_cast<uint8_t>(key), ink.pixels, ink.text, index});
  }
  return lost;
}

}  // namespace xsub::reduce
