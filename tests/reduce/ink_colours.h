// Whether a palette keeps an ink's colour as the reducer's header promises: an entry within 4
// levels in every channel, or, for a dark ink (an outline, CIE L* below 20), one a viewer
// cannot tell from it (closer than 3 in CIEDE2000) and no more than 22 levels away.
#ifndef XSUB_TESTS_REDUCE_INK_COLOURS_H_
#define XSUB_TESTS_REDUCE_INK_COLOURS_H_

#include <algorithm>
#include <cstdlib>

#include "reduce/color_difference.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce::test {

inline bool KeepsColour(const Color& entry, const Color& ink) {
  int most = 0;
  int squares = 0;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const int off = std::abs(int{entry[channel]} - int{ink[channel]});
    most = std::max(most, off);
    squares += off * off;
  }
  if (most <= 4) return true;
  return Lightness(ink) < 20000 && squares <= 22 * 22 && ColorDifference(entry, ink) < 3000;
}

template <typename Colors>
bool HoldsColour(const Colors& palette, const Color& ink) {
  return std::any_of(std::begin(palette), std::end(palette),
                     [&](const Color& entry) { return KeepsColour(entry, ink); });
}

}  // namespace xsub::reduce::test

#endif  // XSUB_TESTS_REDUCE_INK_COLOURS_H_
