// The backgrounds a subtitle is judged over: three flat ones and a colour gradient that runs
// across the image's width, so that errors of hue count as well as errors of lightness.
#ifndef XSUB_REDUCE_BACKGROUNDS_H_
#define XSUB_REDUCE_BACKGROUNDS_H_

#include <array>
#include <cstdint>
#include <vector>

#include "xsub/reduce.hpp"

namespace xsub::reduce {

inline constexpr std::array<Color, 3> kFlatBackgrounds = {Color{0, 0, 0}, Color{255, 255, 255},
                                                          Color{128, 128, 128}};
inline constexpr int kBackgroundCount = 4;  // the flat ones, then the gradient

// The gradient's colour in each column of an image of the given width (at least 1).
std::vector<Color> GradientColumns(int32_t width);
// |colour|^2 of each of those.
std::vector<uint64_t> GradientSquares(const std::vector<Color>& columns);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_BACKGROUNDS_H_
