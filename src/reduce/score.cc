// The objective as a viewer would measure it: every pixel composited over every background,
// the gradient taken column by column rather than as the mean the search works with.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "reduce/backgrounds.h"
#include "reduce/image_check.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

// No error would mean a division by zero, so it gets the cap, which also bounds very small errors.
// A mean squared error of 65.025 gives 10 * log10(1000) = 30.
double Psnr(double meanSquaredError) {
  if (meanSquaredError <= 0) return kPerfectPsnr;
  const double psnr = 10.0 * std::log10(255.0 * 255.0 / meanSquaredError);
  return psnr < kPerfectPsnr ? psnr : kPerfectPsnr;
}

using ErrorSums = std::array<double, kBackgroundCount>;

// Row y's squared errors over every background added to sums, and its shown pixels counted in
// score; an index above 3 is an error.
std::optional<Error> AddRowErrors(const Image& original, std::span<const uint8_t> indices,
                                  const Palette& colors, const std::vector<Color>& gradient,
                                  int32_t y, Score& score, ErrorSums& sums) {
  const auto width = static_cast<std::size_t>(original.width);
  const uint8_t* const row = original.rgba + static_cast<std::size_t>(y) * original.stride;
  const uint8_t* const reducedRow = indices.data() + static_cast<std::size_t>(y) * width;
  // A row's error is at most 65535 * 4 * 3 * 65025^2, well within 64 bits.
  std::array<uint64_t, kBackgroundCount> rowSums{};
  for (std::size_t x = 0; x < width; ++x) {
    const uint8_t* const pixel = row + x * 4;
    const uint8_t index = reducedRow[x];
    if (index > 3) {
      return Error{Errc::kBadIndices, "index " + std::to_string(index) + " at pixel " +
                                          std::to_string(static_cast<std::size_t>(y) * width + x) +
                                          ": at most 3"};
    }
    const int64_t alpha = pixel[3];
    if (alpha == 0 && index == 0) continue;
    ++score.pixels;
    for (std::size_t b = 0; b < kBackgroundCount; ++b) {
      const Color& background = b < kFlatBackgrounds.size() ? kFlatBackgrounds[b] : gradient[x];
      const Color& shown = index == 0 ? background : colors[index - 1u];
      for (std::size_t channel = 0; channel < 3; ++channel) {
        const int64_t seen = alpha * pixel[channel] + (255 - alpha) * background[channel];
        const int64_t difference = seen - 255 * int64_t{shown[channel]};
        rowSums[b] += static_cast<uint64_t>(difference * difference);
      }
    }
  }
  for (std::size_t b = 0; b < kBackgroundCount; ++b) sums[b] += static_cast<double>(rowSums[b]);
  return std::nullopt;
}

// The mean squared errors and PSNRs of score from the sums over its pixels.
void SetPsnrs(const ErrorSums& sums, Score& score) {
  if (score.pixels == 0) {
    score.psnr = score.worstPsnr = kPerfectPsnr;
    return;
  }
  const double samples = static_cast<double>(score.pixels) * 3.0 * 255.0 * 255.0;
  double meanOverBackgrounds = 0;
  double worst = 0;
  for (std::size_t b = 0; b < kBackgroundCount; ++b) {
    score.meanSquaredError[b] = sums[b] / samples;
    meanOverBackgrounds += score.meanSquaredError[b] / kBackgroundCount;
    worst = std::max(worst, score.meanSquaredError[b]);
  }
  score.psnr = Psnr(meanOverBackgrounds);
  score.worstPsnr = Psnr(worst);
}

}  // namespace

Result<Score> ScoreReduction(const Image& original, std::span<const uint8_t> indices,
                             const Palette& colors) {
  if (const std::optional<Error> error = CheckImage(original)) return *error;
  const std::size_t pixelCount = PixelCount(original);
  if (indices.size() < pixelCount) {
    return Error{Errc::kBadIndices, std::to_string(indices.size()) + " indices for " +
                                        std::to_string(pixelCount) + " pixels"};
  }
  Score score;
  if (pixelCount == 0) {
    score.psnr = score.worstPsnr = kPerfectPsnr;
    return score;
  }
  const std::vector<Color> gradient = GradientColumns(original.width);
  ErrorSums sums{};
  for (int32_t y = 0; y < original.height; ++y) {
    if (const std::optional<Error> error =
            AddRowErrors(original, indices, colors, gradient, y, score, sums)) {
      return *error;
    }
  }
  SetPsnrs(sums, score);
  return score;
}

}  // namespace xsub::reduce
