#include "reduce/pixel_mapping.h"

#include <array>
#include <cstddef>

#include "reduce/backgrounds.h"
#include "reduce/cost_terms.h"
#include "reduce/value_labels.h"  // kRunPenalty

namespace xsub::reduce {
namespace {

// A 4 x 4 ordered pattern: any k of its 16 thresholds below k are spread evenly over the cell.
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

}  // namespace

std::vector<EntryChoice> ChooseEntries(const ColorHistogram& histogram, const Targets& targets,
                                       const Palette& palette, bool dither,
                                       const EntryRules& rules) {
  std::vector<EntryChoice> choices(targets.perPixel.size());
  for (std::size_t t = 0; t < choices.size(); ++t) {
    std::array<int64_t, 4> costs = ChoiceCosts(targets.perPixel[t], palette);
    const uint8_t forbidden = rules.forbidden.empty() ? 0 : rules.forbidden[t];
    for (std::size_t choice = 1; choice < 4; ++choice) {
      if ((forbidden >> choice & 1u) != 0) costs[choice] = kForbiddenCost;
    }
    // A value that may show in no colour hides, however opaque.
    const bool seen = (histogram.entries()[t].key & 0xFFu) >= rules.seenAlpha && forbidden != 14;
    int nearest = CheapestChoice(costs);
    if (seen && nearest == 0) {
      const std::array<int64_t, 4> shown = {INT64_MAX, costs[1], costs[2], costs[3]};
      nearest = CheapestChoice(shown);
    }
    choices[t].costs = costs;
    choices[t].nearest = static_cast<uint8_t>(nearest);
    choices[t].mayHide = !seen;
    // A pixel whose every other choice errs by more than two changes of index cost takes its
    // nearest whatever its neighbours take: taking another would cost more than the changes it
    // saves.
    choices[t].anchor = true;
    for (std::size_t choice = seen ? 1 : 0; choice < 4; ++choice) {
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

uint32_t MapDithered(const PictureRows& rows, const std::vector<EntryChoice>& choices,
                     uint8_t* indices) {
  uint32_t used = 0;
  const auto width = static_cast<std::size_t>(rows.width());
  rows.VisitRows([&](int32_t y, std::span<const uint32_t> entries) {
    uint8_t* const out = indices + static_cast<std::size_t>(y) * width;
    const uint8_t* const pattern = kBayer[y & 3];
    for (std::size_t x = 0; x < width; ++x) {
      if (entries[x] == kNoEntry) continue;
      const EntryChoice& choice = choices[entries[x]];
      out[x] = pattern[x & 3] < choice.secondShare ? choice.second : choice.nearest;
      used |= 1u << out[x];
    }
  });
  return used;
}

}  // namespace xsub::reduce
