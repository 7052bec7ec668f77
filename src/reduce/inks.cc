#include "inks.h"

#include <algorithm>
#include <array>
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
// An ink that the picture before held needs no more pixels than this.
constexpr uint64_t kMinHeldPixels = 4;
constexpr std::size_t kMostCandidates = 48;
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

// A value no farther than this in any premultiplied channel from a mix of inks is that mix.
constexpr int64_t kMixLevels = 6;

using Premultiplied = std::array<int64_t, 4>;

Premultiplied PremultipliedOf(RgbaKey key) {
  const int64_t alpha = key & 0xFFu;
  Premultiplied p{};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const int64_t level = (key >> (24 - 8 * channel)) & 0xFFu;
    p[channel] = (level * alpha + 127) / 255;
  }
  p[3] = alpha;
  return p;
}

int64_t Dot(const Premultiplied& a, const Premultiplied& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Whether v is near s a + u b with s, u >= least and s + u <= 1 (the rest transparent), the
// least squares mix. Integers throughout: every product stays below 2^45.
bool IsMix(const Premultiplied& v, const Premultiplied& a, const Premultiplied& b,
           int64_t leastTenths = 0) {
  const int64_t aa = Dot(a, a);
  const int64_t bb = Dot(b, b);
  const int64_t ab = Dot(a, b);
  const int64_t det = aa * bb - ab * ab;
  if (det <= 0) return false;
  const int64_t s = Dot(a, v) * bb - Dot(b, v) * ab;
  const int64_t u = Dot(b, v) * aa - Dot(a, v) * ab;
  // Two opaque inks mix to an opaque value: s + u is 1 then, but for rounding.
  if (s * 10 < leastTenths * det || u * 10 < leastTenths * det || s + u > det + det / 32) {
    return false;
  }
  for (std::size_t channel = 0; channel < 4; ++channel) {
    const int64_t off = v[channel] * det - (s * a[channel] + u * b[channel]);
    if (off > kMixLevels * det || off < -kMixLevels * det) return false;
  }
  return true;
}

// Whether v is near s a with 0 <= s <= 1: a with transparent.
bool IsShade(const Premultiplied& v, const Premultiplied& a) {
  const int64_t aa = Dot(a, a);
  const int64_t av = Dot(a, v);
  if (aa == 0 || av < 0 || av > aa + aa / 32) return false;
  for (std::size_t channel = 0; channel < 4; ++channel) {
    const int64_t off = v[channel] * aa - av * a[channel];
    if (off > kMixLevels * aa || off < -kMixLevels * aa) return false;
  }
  return true;
}

// Whether v is a mix of two of inks (but the one at skip) or, with shades, one of them over
// transparent. Without shades, each of the two makes a tenth of the mix at least: a shadow is
// black over transparent, no mix of black and the fill.
bool IsMixOf(const Premultiplied& v, const std::vector<Premultiplied>& inks, std::size_t skip,
             bool shades) {
  for (std::size_t i = 0; i < inks.size(); ++i) {
    if (i == skip) continue;
    if (shades && IsShade(v, inks[i])) return true;
    for (std::size_t j = i + 1; j < inks.size(); ++j) {
      if (j != skip && IsMix(v, inks[i], inks[j], shades ? 0 : 1)) return true;
    }
  }
  return false;
}

struct Candidate {
  InkValue ink;
  bool interior = false;
};

std::vector<Candidate> Candidates(const ColorHistogram& histogram, const Targets& targets,
                                  const std::vector<uint64_t>& interior,
                                  const std::optional<Palette>& previous) {
  const uint64_t share = std::max(kMinInkPixels, histogram.pixels() / kInkShare);
  std::vector<Candidate> candidates;
  const std::vector<HistogramEntry>& entries = histogram.entries();
  for (std::size_t t = 0; t < entries.size(); ++t) {
    if (entries[t].count < kMinHeldPixels) continue;
    const Color look = MeanLook(targets.perPixel[t]);
    if (entries[t].count < share && !HeldBy(look, previous)) continue;
    candidates.push_back({{t, look, entries[t].count, OpaqueCost(targets.perPixel[t], look), false},
                          interior[t] * kInteriorShare >= entries[t].count});
  }
  // Most pixels first, then in the histogram's order. A subtitle has a handful of inks; the
  // bound keeps the pairs tried for mixes few whatever the image holds.
  std::stable_sort(
      candidates.begin(), candidates.end(),
      [](const Candidate& a, const Candidate& b) { return a.ink.pixels > b.ink.pixels; });
  if (candidates.size() > kMostCandidates) candidates.resize(kMostCandidates);
  return candidates;
}

bool NearAny(const Color& look, const std::vector<InkValue>& inks) {
  return std::any_of(inks.begin(), inks.end(), [&](const InkValue& ink) {
    return ChannelDistance(ink.look, look) <= kSameColorLevels;
  });
}

// Values that fill areas, but for those of one colour but for a few levels.
std::vector<InkValue> AreaInks(const std::vector<Candidate>& candidates) {
  std::vector<InkValue> inks;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!candidates[i].interior) continue;
    bool alone = true;
    for (std::size_t j = 0; j < candidates.size() && alone; ++j) {
      alone = i == j || !candidates[j].interior ||
              ChannelDistance(candidates[i].ink.look, candidates[j].ink.look) > kSameColorLevels;
    }
    if (alone) inks.push_back(candidates[i].ink);
  }
  return inks;
}

// Adds the values too thin to fill areas (the strokes of small text) that are no mix of the
// inks, then drops the inks that the others show to be mixes, the smallest first: a blend along
// an edge may make squares of its own where the edge is straight.
void AddThinInks(const std::vector<Candidate>& candidates, const ColorHistogram& histogram,
                 std::vector<InkValue>& inks) {
  const std::size_t areaInks = inks.size();
  std::vector<Premultiplied> mixes;
  for (const InkValue& ink : inks)
    mixes.push_back(PremultipliedOf(histogram.entries()[ink.entry].key));
  for (const Candidate& candidate : candidates) {
    if (candidate.interior) continue;
    const Premultiplied value = PremultipliedOf(histogram.entries()[candidate.ink.entry].key);
    if (IsMixOf(value, mixes, mixes.size(), true) || NearAny(candidate.ink.look, inks)) continue;
    inks.push_back(candidate.ink);
    mixes.push_back(value);
  }
  for (std::size_t i = inks.size(); i-- > 0;) {
    if (!IsMixOf(mixes[i], mixes, i, i >= areaInks)) continue;
    inks.erase(inks.begin() + static_cast<std::ptrdiff_t>(i));
    mixes.erase(mixes.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

std::vector<InkValue> FindInks(const Image& image, const std::vector<uint32_t>& positions,
                               const ColorHistogram& histogram, const Targets& targets,
                               const std::optional<Palette>& previous) {
  const std::vector<Candidate> candidates = Candidates(
      histogram, targets, InteriorPixels(image, positions, histogram.entries().size()), previous);
  std::vector<InkValue> inks = AreaInks(candidates);
  AddThinInks(candidates, histogram, inks);
  uint32_t mostAlpha = 0;
  for (const InkValue& ink : inks) {
    mostAlpha = std::max(mostAlpha, histogram.entries()[ink.entry].key & 0xFFu);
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
