#include "reduce/inks.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "reduce/cost_terms.h"
#include "reduce/ink_mixes.h"
#include "reduce/palette_search.h"

namespace xsub::reduce {
namespace {

// An ink covers at least one pixel in kInkShare of those shown, and never fewer than
// kMinInkPixels: a glyph's fill at the smallest sizes still has that many. At least one of its
// pixels in kInteriorShare lies inside an area of the ink (PictureSurvey::interior): blends lie
// along edges, where a run of one value along an edge has other values on either side.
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

// Whether v is one of inks (but the one at skip) over transparent.
bool IsShadeOfAny(const Premultiplied& v, const std::vector<Premultiplied>& inks,
                  std::size_t skip) {
  for (std::size_t i = 0; i < inks.size(); ++i) {
    if (i != skip && IsShade(v, inks[i])) return true;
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

// Values that fill areas, but for those of one colour but for a few levels: the steps of a
// gradient, which no entry could hold all of. Values linked by such steps are inks only where
// they all lie that close to one another (two lines in #FFFF00 and #FFFA00), which one entry
// holds: dropping them would leave both lines to the blends at their edges.
std::vector<InkValue> AreaInks(const std::vector<Candidate>& candidates) {
  const std::size_t count = candidates.size();
  auto near = [&](std::size_t i, std::size_t j) {
    return ChannelDistance(candidates[i].ink.look, candidates[j].ink.look) <= kSameColorLevels;
  };
  std::vector<bool> ink(count, false);
  std::vector<bool> linked(count, false);
  for (std::size_t start = 0; start < count; ++start) {
    if (!candidates[start].interior || linked[start]) continue;
    std::vector<std::size_t> steps = {start};
    linked[start] = true;
    for (std::size_t next = 0; next < steps.size(); ++next) {
      for (std::size_t j = 0; j < count; ++j) {
        if (linked[j] || !candidates[j].interior || !near(steps[next], j)) continue;
        linked[j] = true;
        steps.push_back(j);
      }
    }
    const bool oneColor = std::all_of(steps.begin(), steps.end(), [&](std::size_t i) {
      return std::all_of(steps.begin(), steps.end(), [&](std::size_t j) { return near(i, j); });
    });
    for (const std::size_t i : steps) ink[i] = oneColor;
  }
  std::vector<InkValue> inks;
  for (std::size_t i = 0; i < count; ++i) {
    if (ink[i]) inks.push_back(candidates[i].ink);
  }
  return inks;
}

// A half-transparent value covering this share of the picture (a 64th) is a shadow or box of
// its own even where it lies as near to a mix of two inks over transparent as a soft edge does
// (a grey shadow under white text with a black outline, a dark red one under red text): the
// values of soft edges each cover a sliver. One ink over transparent (a black shadow under a
// black outline) is still that ink's shade.
constexpr uint64_t kShadowShare = 64;
constexpr uint32_t kLeastOpaqueAlpha = 224;

bool IsLargeShadow(const InkValue& ink, const ColorHistogram& histogram) {
  return (histogram.entries()[ink.entry].key & 0xFFu) < kLeastOpaqueAlpha &&
         ink.pixels * kShadowShare >= histogram.pixels();
}

// Adds the values too thin to fill areas (the strokes of small text, the edge of a shadow past
// the text) that are no mix of the inks or are large shadows, then drops the inks that the
// others show to be mixes, the smallest first: a blend along an edge may make squares of its
// own where the edge is straight.
void AddThinInks(const std::vector<Candidate>& candidates, const ColorHistogram& histogram,
                 std::vector<InkValue>& inks) {
  const std::size_t areaInks = inks.size();
  std::vector<Premultiplied> mixes;
  std::vector<bool> large;
  for (const InkValue& ink : inks) {
    mixes.push_back(PremultipliedOf(histogram.entries()[ink.entry].key));
    large.push_back(IsLargeShadow(ink, histogram));
  }
  for (const Candidate& candidate : candidates) {
    if (candidate.interior) continue;
    const Premultiplied value = PremultipliedOf(histogram.entries()[candidate.ink.entry].key);
    const bool shadow = IsLargeShadow(candidate.ink, histogram);
    if ((shadow ? IsShadeOfAny(value, mixes, mixes.size())
                : IsMixOf(value, mixes, mixes.size(), true)) ||
        NearAny(candidate.ink.look, inks)) {
      continue;
    }
    inks.push_back(candidate.ink);
    mixes.push_back(value);
    large.push_back(shadow);
  }
  for (std::size_t i = inks.size(); i-- > 0;) {
    const bool mix = large[i] ? i >= areaInks && IsShadeOfAny(mixes[i], mixes, i)
                              : IsMixOf(mixes[i], mixes, i, i >= areaInks);
    if (!mix) continue;
    inks.erase(inks.begin() + static_cast<std::ptrdiff_t>(i));
    mixes.erase(mixes.begin() + static_cast<std::ptrdiff_t>(i));
    large.erase(large.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// A translucent fill inside its outline (\1a&H40& in an opaque border) has a glyph's shape:
// thin strokes (at least one side in kStrokeSides of its pixels lies beside another value in
// the line: strokes of up to 16 pixels), and an outline around it, so that all but a few of
// its sides (under a 32nd) lie beside values as opaque as it or more: the outline and their
// blends. A box is one large area, and it and a shadow fade into what shows nothing at their
// edges (a 12th of a box's sides, two fifths of a shadow's).
constexpr uint64_t kStrokeSides = 8;
constexpr uint64_t kFadingShare = 32;

std::vector<bool> TranslucentFills(const PictureSurvey& survey, const std::vector<InkValue>& inks) {
  const std::vector<HistogramEntry>& entries = survey.histogram.entries();
  std::vector<uint64_t> sides(inks.size(), 0);
  std::vector<uint64_t> fading(inks.size(), 0);
  std::vector<uint32_t> inkOf(entries.size(), UINT32_MAX);
  for (std::size_t i = 0; i < inks.size(); ++i) inkOf[inks[i].entry] = static_cast<uint32_t>(i);
  for (const NeighbourPair& pair : survey.pairs) {
    const uint32_t lowAlpha = entries[pair.low].key & 0xFFu;
    const uint32_t highAlpha = entries[pair.high].key & 0xFFu;
    if (const uint32_t i = inkOf[pair.low]; i != UINT32_MAX) {
      sides[i] += pair.sides;
      if (highAlpha < lowAlpha) fading[i] += pair.sides;
    }
    if (const uint32_t i = inkOf[pair.high]; i != UINT32_MAX) {
      sides[i] += pair.sides;
      if (lowAlpha < highAlpha) fading[i] += pair.sides;
    }
  }
  std::vector<bool> fill(inks.size(), false);
  for (std::size_t i = 0; i < inks.size(); ++i) {
    const uint64_t open = fading[i] + survey.transparentSides[inks[i].entry];
    fill[i] = sides[i] * kStrokeSides >= inks[i].pixels && open * kFadingShare < sides[i];
  }
  return fill;
}

}  // namespace

std::vector<InkValue> FindInks(const PictureSurvey& survey, const Targets& targets,
                               const std::optional<Palette>& previous) {
  const ColorHistogram& histogram = survey.histogram;
  const std::vector<Candidate> candidates =
      Candidates(histogram, targets, survey.interior, previous);
  std::vector<InkValue> inks = AreaInks(candidates);
  AddThinInks(candidates, histogram, inks);
  uint32_t mostAlpha = 0;
  for (const InkValue& ink : inks) {
    mostAlpha = std::max(mostAlpha, histogram.entries()[ink.entry].key & 0xFFu);
  }
  const std::vector<bool> fills = TranslucentFills(survey, inks);
  for (std::size_t i = 0; i < inks.size(); ++i) {
    inks[i].text =
        (histogram.entries()[inks[i].entry].key & 0xFFu) >= mostAlpha - mostAlpha / 8 || fills[i];
  }
  std::stable_sort(inks.begin(), inks.end(), [](const InkValue& a, const InkValue& b) {
    return a.text != b.text ? a.text : a.pixels > b.pixels;
  });
  return inks;
}

std::vector<Ink> LostInks(const std::vector<InkValue>& inks, const ColorHistogram& histogram,
                          const std::vector<EntryChoice>& choices,
                          const std::vector<uint8_t>& labels, const Palette& colors) {
  constexpr int64_t kVisible = kBackgroundCount * kScaledSquare * kVisibleLevels * kVisibleLevels;
  std::vector<Ink> lost;
  for (const InkValue& ink : inks) {
    const uint8_t index = labels[ink.entry];
    if (choices[ink.entry].costs[index] - ink.lookCost <= kVisible) continue;
    if (index > 0 && KeepsInk(colors[index - 1u], ink.look)) continue;
    const RgbaKey key = histogram.entries()[ink.entry].key;
    lost.push_back({Color{static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
                          static_cast<uint8_t>(key >> 8)},
                    static_cast<uint8_t>(key), ink.pixels, ink.text, index});
  }
  return lost;
}

}  // namespace xsub::reduce
