// How far apart two colours look: CIEDE2000 between sRGB colours (D65), and CIE lightness.
//
// The reducer's choices stay integer so that every machine gives the same bytes; these figures
// come in thousandths, rounded, so that a libm that differs in its last bit changes a decision
// only where a difference falls on a thousandth's edge.
#ifndef XSUB_REDUCE_COLOR_DIFFERENCE_H_
#define XSUB_REDUCE_COLOR_DIFFERENCE_H_

#include <cstdint>

#include "xsub/reduce.hpp"

namespace xsub::reduce {

// CIEDE2000 times 1000.
int32_t ColorDifference(const Color& a, const Color& b);

// CIE L* (0 black to 100 white) times 1000.
int32_t Lightness(const Color& color);

// Colours closer than this (3 in CIEDE2000) a viewer cannot tell apart.
inline constexpr int32_t kUnseenDifference = 3000;

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_COLOR_DIFFERENCE_H_
