#include "pixel_mapping.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "backgrounds.h"
#include "cost_terms.h"

namespace xsub::reduce {
namespace {

// A 4 x 4 ordered pattern: any k of its 16 thresholds below k are spread evenly over the cell.
// What a change of index between neighbours costs, in the units of the objective: the error of
// one pixel off by kRunPenaltyLevels levels in each channel over every background. A change
// starts a new run, which the packet codes in a nibble or more; below this, a pixel keeps its
// neighbours' index rather than break their run. 48 levels keeps the packets of the benchmark's
// corpus as small as cutting at alpha 128 makes them, for about 0.2 dB of composite PSNR.
constexpr int64_t kRunPenaltyLevels = 48;
constexpr int64_t kRunPenalty =
    kBackgroundCount * kScaledSquare * 3 * kRunPenaltyLevels * kRunPenaltyLevels;

constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// What choice shows over each background, scaled by 255: the colour itself, or the background
// for index 0.
std::array<std::array<int64_t, 3>, kBackgroundCount> Shown(int choice, const Palette& palette,
                                                           const HistogramEntry& entry) {
  std::array<std::array<int64_t, 3>, kBackgroundCount> shown{};
  const auto count = static_cast<int64_t>(entry.count);
  for (std::size_t b = 0; b < kBackgroundCount; ++b) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      int64_t level = 0;
      if (choice > 0) {
        level = palette[static_cast<std::size_t>(choice - 1)][channel];
      } else if (b < kFlatBackgrounds.size()) {
        level = kFlatBackgrounds[b][channel];
      } else {
        level = (static_cast<int64_t>(entry.gradientSum[channel]) + count / 2) / count;
      }
      shown[b][channel] = 255 * level;
    }
  }
  return shown;
}

// The share of second that brings the mix of nearest and second closest to the pixel's look P.
// With D the step from nearest's look to second's, |P - nearest|^2 and |P - second|^2 give the
// projection (|P - nearest|^2 - |P - second|^2 + |D|^2) / (2 |D|^2), at most one half.
uint8_t SecondShare(int64_t nearestCost, int64_t secondCost,
                    const std::array<std::array<int64_t, 3>, kBackgroundCount>& nearestShown,
                    const std::array<std::array<int64_t, 3>, kBackgroundCount>& secondShown) {
  int64_t step = 0;
  for (std::size_t b = 0; b < kBackgroundCount; ++b) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const int64_t difference = secondShown[b][channel] - nearestShown[b][channel];
      step += difference * difference;
    }
  }
  if (step == 0) return 0;
  const int64_t numerator = nearestCost - secondCost + step;
  if (numerator <= 0) return 0;
  const int64_t sixteenths = (16 * numerator + step) / (2 * step);
  return static_cast<uint8_t>(sixteenths > 8 ? 8 : sixteenths);
}

// The indices of a gap of pixels that minimise their error plus kRunPenalty for each change of
// index, including the changes from index before (of the pixel before the gap) and to after:
// the best path through four states a pixel. Ties keep the index of the pixel before, then
// take the lower index, so the path depends on nothing but the costs. cameFrom holds length
// bytes of scratch.
void ChooseAlongGap(const EntryChoice* const* gap, std::size_t length, uint8_t before,
                    uint8_t after, uint8_t* cameFrom, uint8_t* out) {
  std::array<int64_t, 4> total{};
  for (std::size_t state = 0; state < 4; ++state) total[state] = state == before ? 0 : kRunPenalty;
  for (std::size_t i = 0; i < length; ++i) {
    std::size_t cheapest = 0;
    for (std::size_t state = 1; state < 4; ++state) {
      if (total[state] < total[cheapest]) cheapest = state;
    }
    const int64_t switched = total[cheapest] + kRunPenalty;
    uint8_t from = 0;
    std::array<int64_t, 4> next{};
    for (std::size_t state = 0; state < 4; ++state) {
      const bool stay = total[state] <= switched;
      from = static_cast<uint8_t>(from | (stay ? state : cheapest) << (2 * state));
      next[state] = gap[i]->costs[state] + (stay ? total[state] : switched);
    }
    cameFrom[i] = from;
    total = next;
  }
  std::size_t state = after;
  int64_t best = total[after];
  for (std::size_t candidate = 0; candidate < 4; ++candidate) {
    if (total[candidate] + kRunPenalty < best) {
      best = total[candidate] + kRunPenalty;
      state = candidate;
    }
  }
  for (std::size_t i = length; i-- > 0;) {
    out[i] = static_cast<uint8_t>(state);
    state = (cameFrom[i] >> (2 * state)) & 3;
  }
}

// The indices of a stretch of shown pixels between transparent ones (or the row's ends) that
// minimise their error plus kRunPenalty for each change of index.
void ChooseAlongStretch(const EntryChoice* const* stretch, std::size_t length, uint8_t* cameFrom,
                        uint8_t* out) {
  // Where every pixel has the same nearest index n, a path that shows anything changes index at
  // least twice, so all n is the best such path; the only other candidate is all transparent.
  const uint8_t common = stretch[0]->nearest;
  std::size_t same = 1;
  while (same < length && stretch[same]->nearest == common) ++same;
  if (same == length) {
    uint8_t index = common;
    if (common != 0) {
      int64_t shown = 2 * kRunPenalty;
      int64_t hidden = 0;
      for (std::size_t i = 0; i < length; ++i) {
        shown += stretch[i]->costs[common];
        hidden += stretch[i]->costs[0];
      }
      if (hidden <= shown) index = 0;
    }
    std::memset(out, index, length);
    return;
  }
  // Every best path takes an anchor's nearest index, so the anchors split the stretch into
  // gaps, each solved alone between the indices fixed on either side.
  uint8_t before = 0;
  for (std::size_t i = 0; i < length;) {
    if (stretch[i]->anchor) {
      out[i] = before = stretch[i]->nearest;
      ++i;
      continue;
    }
    std::size_t gapEnd = i + 1;
    while (gapEnd < length && !stretch[gapEnd]->anchor) ++gapEnd;
    const uint8_t after = gapEnd < length ? stretch[gapEnd]->nearest : 0;
    ChooseAlongGap(stretch + i, gapEnd - i, before, after, cameFrom, out + i);
    i = gapEnd;
  }
}

}  // namespace

std::vector<EntryChoice> ChooseEntries(const ColorHistogram& histogram, const Targets& targets,
                                       const Palette& palette, bool dither) {
  std::vector<EntryChoice> choices(targets.perPixel.size());
  for (std::size_t t = 0; t < choices.size(); ++t) {
    std::array<int64_t, 4> costs = ChoiceCosts(targets.perPixel[t], palette);
    const int nearest = CheapestChoice(costs);
    choices[t].costs = costs;
    choices[t].nearest = static_cast<uint8_t>(nearest);
    // A pixel whose every other choice errs by more than two changes of index cost takes its
    // nearest on every best path: taking it instead would save more than the changes it adds.
    choices[t].anchor = true;
    for (std::size_t choice = 0; choice < 4; ++choice) {
      if (choice != static_cast<std::size_t>(nearest) &&
          costs[choice] <= costs[static_cast<std::size_t>(nearest)] + 2 * kRunPenalty) {
        choices[t].anchor = false;
      }
    }
    if (!dither) continue;
    const int64_t nearestCost = costs[static_cast<std::size_t>(nearest)];
    costs[static_cast<std::size_t>(nearest)] = INT64_MAX;
    const int second = CheapestChoice(costs);
    const HistogramEntry& entry = histogram.entries()[t];
    choices[t].second = static_cast<uint8_t>(second);
    choices[t].secondShare =
        SecondShare(nearestCost, costs[static_cast<std::size_t>(second)],
                    Shown(nearest, palette, entry), Shown(second, palette, entry));
  }
  return choices;
}

uint32_t MapPixels(const Image& image, const std::vector<uint32_t>& positions,
                   const std::vector<EntryChoice>& choices, bool dither, uint8_t* indices) {
  uint32_t used = 0;
  std::size_t next = 0;  // in positions
  const auto width = static_cast<std::size_t>(image.width);
  std::vector<const EntryChoice*> runChoices(width);
  std::vector<uint8_t> cameFrom(width);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = image.rgba + static_cast<std::size_t>(y) * image.stride;
    uint8_t* const out = indices + static_cast<std::size_t>(y) * width;
    const uint8_t* const pattern = kBayer[y & 3];
    for (std::size_t start = SkipTransparent(row, 0, width); start < width;) {
      // A stretch of pixels that show something, between transparent ones or the row's ends.
      std::size_t end = start;
      for (; end < width && row[end * 4 + 3] != 0; ++end) {
        runChoices[end - start] = &choices[positions[next++]];
      }
      const std::size_t length = end - start;
      if (dither) {
        for (std::size_t i = 0; i < length; ++i) {
          const EntryChoice& choice = *runChoices[i];
          out[start + i] =
              pattern[(start + i) & 3] < choice.secondShare ? choice.second : choice.nearest;
        }
      } else {
        ChooseAlongStretch(runChoices.data(), length, cameFrom.data(), out + start);
      }
      for (std::size_t i = 0; i < length; ++i) used |= 1u << out[start + i];
      start = SkipTransparent(row, end, width);
    }
  }
  return used;
}

}  // namespace xsub::reduce
