#include "reduce/backgrounds.h"

#include <cstddef>

namespace xsub::reduce {
namespace {

// Deep blue to green to amber to red: colours a picture often has behind its subtitles, none of
// them grey, each step 1023 / 3 positions long.
constexpr std::array<Color, 4> kGradientStops = {Color{20, 40, 160}, Color{40, 170, 80},
                                                 Color{230, 190, 40}, Color{200, 40, 50}};
constexpr int32_t kPositions = 1023;
constexpr int32_t kSegmentLength = kPositions / 3;  // 341

// Adding half the divisor rounds to nearest: from 20 to 40 at step 170 gives 10390 / 341 = 30,
// where plain division would give 29.
uint8_t Mix(uint8_t from, uint8_t to, int32_t step) {
  const int32_t value =
      (int32_t{from} * (kSegmentLength - step) + int32_t{to} * step + kSegmentLength / 2) /
      kSegmentLength;
  return static_cast<uint8_t>(value);
}

// The colour at each of the gradient's positions, worked out once: a picture asks for one a
// column, and each costs three divisions.
const std::array<Color, kPositions + 1>& ColorsByPosition() {
  static const std::array<Color, kPositions + 1> colors = [] {
    std::array<Color, kPositions + 1> made{};
    for (int32_t position = 0; position <= kPositions; ++position) {
      const int32_t segment = position >= kPositions ? 2 : position / kSegmentLength;
      const int32_t step = position - segment * kSegmentLength;
      const Color& from = kGradientStops[static_cast<std::size_t>(segment)];
      const Color& to = kGradientStops[static_cast<std::size_t>(segment) + 1];
      for (std::size_t channel = 0; channel < 3; ++channel) {
        made[static_cast<std::size_t>(position)][channel] = Mix(from[channel], to[channel], step);
      }
    }
    return made;
  }();
  return colors;
}

}  // namespace

std::vector<Color> GradientColumns(int32_t width) {
  const std::array<Color, kPositions + 1>& colors = ColorsByPosition();
  std::vector<Color> columns(static_cast<std::size_t>(width));
  const int64_t last = width > 1 ? width - 1 : 1;
  for (int32_t x = 0; x < width; ++x) {
    columns[static_cast<std::size_t>(x)] =
        colors[static_cast<std::size_t>(int64_t{x} * kPositions / last)];
  }
  return columns;
}

std::vector<uint64_t> GradientSquares(const std::vector<Color>& columns) {
  std::vector<uint64_t> squares(columns.size());
  for (std::size_t x = 0; x < columns.size(); ++x) {
    uint64_t sum = 0;
    for (const uint8_t level : columns[x]) sum += uint64_t{level} * level;
    squares[x] = sum;
  }
  return squares;
}

}  // namespace xsub::reduce
