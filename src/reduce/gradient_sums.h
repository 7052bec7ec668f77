// The gradient background behind each column of a picture, summed from the left, so that a
// survey counts a stretch of pixels of one value in one step.
#ifndef XSUB_REDUCE_GRADIENT_SUMS_H_
#define XSUB_REDUCE_GRADIENT_SUMS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reduce/backgrounds.h"
#include "reduce/color_histogram.h"

namespace xsub::reduce {

class GradientSums {
 public:
  explicit GradientSums(int32_t width) {
    const std::vector<Color> columns = GradientColumns(width);
    const std::vector<uint64_t> squares = GradientSquares(columns);
    sums_.resize(columns.size() + 1);
    for (std::size_t x = 0; x < columns.size(); ++x) {
      for (std::size_t channel = 0; channel < 3; ++channel) {
        sums_[x + 1][channel] = sums_[x][channel] + columns[x][channel];
      }
      sums_[x + 1][3] = sums_[x][3] + squares[x];
    }
  }
  // Counts the pixels of columns from to end of one row into into.
  void Count(HistogramEntry& into, std::size_t from, std::size_t end) const {
    const std::array<uint64_t, 4>& low = sums_[from];
    const std::array<uint64_t, 4>& high = sums_[end];
    into.count += end - from;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      into.gradientSum[channel] += high[channel] - low[channel];
    }
    into.gradientSquares += high[3] - low[3];
  }

 private:
  std::vector<std::array<uint64_t, 4>> sums_;
};

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_GRADIENT_SUMS_H_
