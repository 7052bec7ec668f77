// Whether a palette keeps an ink's colour as the reducer's header promises: an entry a viewer
// cannot tell from the ink, closer than 3 in CIEDE2000.
#ifndef XSUB_TESTS_REDUCE_INK_COLOURS_H_
#define XSUB_TESTS_REDUCE_INK_COLOURS_H_

#include <algorithm>
#include <iterator>

#include "reduce/color_difference.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce::test {

inline bool KeepsColour(const Color& entry, const Color& ink) {
  return ColorDifference(entry, ink) < 3000;
}

template <typename Colors>
bool HoldsColour(const Colors& palette, const Color& ink) {
  return std::any_of(std::begin(palette), std::end(palette),
                     [&](const Color& entry) { return KeepsColour(entry, ink); });
}

}  // namespace xsub::reduce::test

#endif  // XSUB_TESTS_REDUCE_INK_COLOURS_H_
