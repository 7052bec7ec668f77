// A shadow or box that cannot keep its own colour is drawn dark or hidden, never in a colour of
// the text of another hue: a half-transparent black under a red line may come out black or as
// nothing, but not in the green of the line beside it, however near that green is to the
// shadow's look over some backgrounds. The same holds for a dark ink of the text that no entry
// holds (the black outline of three lines whose fills took the three entries): hidden, not red;
// and for a light one (a sign's white outline there), but that it may show in an entry of its
// own family (a light neutral for white): white never cyan.
#ifndef XSUB_REDUCE_SHADOW_COLORS_H_
#define XSUB_REDUCE_SHADOW_COLORS_H_

#include <cstdint>
#include <vector>

#include "reduce/inks.h"

namespace xsub::reduce {

// An entry this dark (CIE L* of 35) reads as a shadow's, whatever the shadow's own colour.
inline constexpr int32_t kDarkLightness = 35000;

// For each histogram entry, the indices (bit c for index c) that may not show it: for the
// values of a shadow or box, or of a dark text ink far from every entry (the ink and the ink
// over transparent at its edges), the entries that hold a colour of the text (closer than 3 in
// CIEDE2000 to a text ink), are not dark, and differ visibly from the ink's own colour; for a
// light text ink far from every entry, those of them not of its own family (a neutral for a
// neutral, a hue within 30 degrees for a colour). Empty where no value has any.
std::vector<uint8_t> ShadowForbidden(const ColorHistogram& histogram,
                                     const std::vector<InkValue>& inks, const Palette& palette);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_SHADOW_COLORS_H_
