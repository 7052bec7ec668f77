// The objective for one distinct RGBA value, or for a group of them that must all take the same
// choice, in a form that prices any opaque colour with three multiplications.
//
// Over background b a pixel of straight colour s and alpha a shows O_b = (a s + (255 - a) b) / 255.
// Scaled by 255, the squared error of showing colour c instead, summed over the backgrounds, is
//   sum_b |255 O_b - 255 c|^2 = sum_b |255 O_b|^2 - 510 c . sum_b 255 O_b + 4 * 255^2 |c|^2,
// so constant and lookSum are all that a pixel contributes, and a group's terms are the sums of
// its members' terms, each times its pixel count.
#ifndef XSUB_REDUCE_COST_TERMS_H_
#define XSUB_REDUCE_COST_TERMS_H_

#include <array>
#include <cstdint>

#include "reduce/backgrounds.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {

struct CostTerms {
  int64_t weight = 0;                // pixels, scaled down for very large inputs (see WeightShift)
  int64_t transparent = 0;           // the error of showing nothing, weighted
  int64_t constant = 0;              // sum_b |255 O_b|^2, weighted
  std::array<int64_t, 3> lookSum{};  // sum_b 255 O_b per channel, weighted

  void Add(const CostTerms& other) {
    weight += other.weight;
    transparent += other.transparent;
    constant += other.constant;
    for (std::size_t channel = 0; channel < 3; ++channel)
      lookSum[channel] += other.lookSum[channel];
  }
};

inline constexpr int64_t kScaledSquare = 255 * 255;
inline constexpr int64_t kLookDivisor = kBackgroundCount * 255;  // lookSum / weight per unit of c

inline int64_t OpaqueCost(const CostTerms& terms, const Color& color) {
  const int64_t r = color[0];
  const int64_t g = color[1];
  const int64_t b = color[2];
  const int64_t dot = r * terms.lookSum[0] + g * terms.lookSum[1] + b * terms.lookSum[2];
  return terms.constant - 2 * 255 * dot +
         kBackgroundCount * kScaledSquare * terms.weight * (r * r + g * g + b * b);
}

// The cost of each choice: index 0 transparent, 1 to 3 the palette's colours.
inline std::array<int64_t, 4> ChoiceCosts(const CostTerms& terms, const Palette& palette) {
  return {terms.transparent, OpaqueCost(terms, palette[0]), OpaqueCost(terms, palette[1]),
          OpaqueCost(terms, palette[2])};
}

// The cheapest choice; a tie goes to the lower index, so transparent wins its ties.
inline int CheapestChoice(const std::array<int64_t, 4>& costs) {
  int best = 0;
  for (int choice = 1; choice < 4; ++choice) {
    if (costs[static_cast<std::size_t>(choice)] < costs[static_cast<std::size_t>(best)]) {
      best = choice;
    }
  }
  return best;
}

// The opaque colour with the least error for the terms given: the mean look over pixels and
// backgrounds, rounded to the nearest level. weight must be above 0.
inline Color MeanLook(const CostTerms& terms) {
  Color color{};
  const int64_t divisor = kLookDivisor * terms.weight;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const int64_t level = (terms.lookSum[channel] + divisor / 2) / divisor;
    color[channel] = static_cast<uint8_t>(level < 0 ? 0 : (level > 255 ? 255 : level));
  }
  return color;
}

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_COST_TERMS_H_
