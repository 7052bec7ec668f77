#include "reduce/objective.h"

#include <algorithm>
#include <bit>

#include "common/color.h"
#include "reduce/backgrounds.h"

namespace xsub::reduce {
namespace {

constexpr int kWeightBits = 25;

using common::SquaredDistance;

std::array<int64_t, 3> Widen(const Color& color) { return {color[0], color[1], color[2]}; }

// One pixel's terms. The gradient behind the entry's pixels enters as their mean colour plus
// the spread around it, which adds (255 - alpha)^2 to every opaque colour's error and alpha^2 to
// the transparent one's.
CostTerms PixelTerms(const HistogramEntry& entry) {
  const int64_t alpha = entry.key & 0xFF;
  const int64_t cover = 255 - alpha;
  // Red sits in the key's top byte and alpha in its lowest: 0x10203080 is colour (16, 32, 48) at
  // alpha 128.
  const std::array<int64_t, 3> straight = {entry.key >> 24, (entry.key >> 16) & 0xFF,
                                           (entry.key >> 8) & 0xFF};
  const auto count = static_cast<int64_t>(entry.count);
  std::array<int64_t, 3> gradientMean{};
  int64_t spreadSum = static_cast<int64_t>(entry.gradientSquares);
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const auto sum = static_cast<int64_t>(entry.gradientSum[channel]);
    gradientMean[channel] = (sum + count / 2) / count;
    // Adds n m^2 - 2 m sum per channel, which turns the sum of squares into the sum of squared
    // distances from the rounded mean m. For one channel with values 10 and 13, m is 12 and 269 +
    // 12 * (24 - 46) = 5, which is 2^2 + 1^2. The count must be above 0.
    spreadSum += gradientMean[channel] * (count * gradientMean[channel] - 2 * sum);
  }
  const int64_t spread = spreadSum > 0 ? spreadSum / count : 0;

  std::array<std::array<int64_t, 3>, kBackgroundCount> backgrounds{};
  for (std::size_t b = 0; b < kFlatBackgrounds.size(); ++b) {
    backgrounds[b] = Widen(kFlatBackgrounds[b]);
  }
  backgrounds[kBackgroundCount - 1] = gradientMean;

  CostTerms terms;
  terms.weight = 1;
  int64_t transparentSum = spread;
  for (const auto& background : backgrounds) {
    transparentSum += SquaredDistance(straight, background);
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const int64_t look = alpha * straight[channel] + cover * background[channel];
      terms.constant += look * look;
      terms.lookSum[channel] += look;
    }
  }
  // Showing nothing leaves background b, and 255 O_b - 255 b = alpha (s - b), so alpha^2 factors
  // out of the whole sum.
  terms.transparent = alpha * alpha * transparentSum;
  terms.constant += cover * cover * spread;
  return terms;
}

CostTerms Scaled(const CostTerms& terms, int64_t weight) {
  CostTerms scaled;
  scaled.weight = weight;
  scaled.transparent = terms.transparent * weight;
  scaled.constant = terms.constant * weight;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    scaled.lookSum[channel] = terms.lookSum[channel] * weight;
  }
  return scaled;
}

}  // namespace

// Counts bits rather than comparing sizes: 2^25 pixels take 26 bits, so the shift is 1 and the
// weights add up to at most 2^24.
int WeightShift(uint64_t pixels) {
  const int bits = static_cast<int>(std::bit_width(pixels));
  return bits > kWeightBits ? bits - kWeightBits : 0;
}

Targets BuildTargets(const ColorHistogram& histogram) {
  Targets targets;
  const int shift = WeightShift(histogram.pixels());
  targets.perPixel.reserve(histogram.entries().size());
  targets.weighted.reserve(histogram.entries().size());
  for (const HistogramEntry& entry : histogram.entries()) {
    targets.perPixel.push_back(PixelTerms(entry));
    // An entry with fewer than 2^shift pixels gets weight 0 and all-zero weighted terms, so it has
    // no say in the colour search. Its perPixel terms stay whole.
    const auto weight = static_cast<int64_t>(entry.count >> shift);
    targets.weighted.push_back(Scaled(targets.perPixel.back(), weight));
  }
  return targets;
}

void PriceSeenAsShown(Targets& targets, const ColorHistogram& histogram, uint32_t seenAlpha) {
  const std::vector<HistogramEntry>& entries = histogram.entries();
  for (std::size_t t = 0; t < entries.size(); ++t) {
    if ((entries[t].key & 0xFFu) < seenAlpha) continue;
    CostTerms& terms = targets.weighted[t];
    // The error is a convex function of the colour, so the worst lies at a corner of the cube.
    int64_t worst = 0;
    for (uint32_t corner = 0; corner < 8; ++corner) {
      const Color color = {static_cast<uint8_t>(corner & 1 ? 255 : 0),
                           static_cast<uint8_t>(corner & 2 ? 255 : 0),
                           static_cast<uint8_t>(corner & 4 ? 255 : 0)};
      worst = std::max(worst, OpaqueCost(terms, color));
    }
    terms.transparent = std::max(terms.transparent, worst);
  }
}

}  // namespace xsub::reduce
