#include "fit_quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "track/fit/frame_fit.h"
#include "track/fit/resize_picture.h"

namespace xsub::track {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLobes = 3;

double Lanczos(double x) {
  if (x == 0) return 1;
  if (std::abs(x) >= kLobes) return 0;
  const double px = kPi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// A picture in the target frame: premultiplied RGBA as doubles, at left, top.
struct FloatPicture {
  int64_t left = 0, top = 0, width = 0, height = 0;
  std::vector<std::array<double, 4>> pixels;
};

// The taps of target pixels first to first + count along an axis scaled by scale (target over
// source), each a run of source pixels from its own start: the filter widened by 1 / scale where
// it shrinks, weights normalised over the whole support.
struct Taps {
  int64_t start = 0;
  std::vector<double> weights;
};
std::vector<Taps> AxisTaps(int64_t first, int64_t count, double scale) {
  std::vector<Taps> axis(static_cast<std::size_t>(count));
  const double stretch = std::min(1.0, scale);
  const double reach = kLobes / stretch;
  for (int64_t i = 0; i < count; ++i) {
    const double centre = (static_cast<double>(first + i) + 0.5) / scale;
    Taps& taps = axis[static_cast<std::size_t>(i)];
    taps.start = static_cast<int64_t>(std::floor(centre - reach));
    const int64_t end = static_cast<int64_t>(std::ceil(centre + reach));
    double sum = 0;
    for (int64_t j = taps.start; j <= end; ++j) {
      const double weight = Lanczos((static_cast<double>(j) + 0.5 - centre) * stretch);
      taps.weights.push_back(weight);
      sum += weight;
    }
    for (double& weight : taps.weights) weight /= sum;
  }
  return axis;
}

FloatPicture IdealResize(const TimedPicture& timed, double sx, double sy) {
  const RgbaPicture& picture = timed.picture;
  const auto premultiplied = [&](int64_t x, int64_t y) {
    std::array<double, 4> pixel{0, 0, 0, 0};
    x -= timed.left;
    y -= timed.top;
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return pixel;
    const uint8_t* in = picture.rgba.data() + static_cast<std::size_t>(y * picture.width + x) * 4;
    const double alpha = in[3] / 255.0;
    for (std::size_t c = 0; c < 3; ++c) pixel[c] = in[c] * alpha;
    pixel[3] = in[3];
    return pixel;
  };
  FloatPicture out;
  const double reachX = kLobes * std::max(1.0, sx) + 2, reachY = kLobes * std::max(1.0, sy) + 2;
  out.left = static_cast<int64_t>(std::floor(timed.left * sx - reachX));
  out.top = static_cast<int64_t>(std::floor(timed.top * sy - reachY));
  out.width =
      static_cast<int64_t>(std::ceil((timed.left + picture.width) * sx + reachX)) - out.left;
  out.height =
      static_cast<int64_t>(std::ceil((timed.top + picture.height) * sy + reachY)) - out.top;
  const std::vector<Taps> columns = AxisTaps(out.left, out.width, sx);
  const std::vector<Taps> rows = AxisTaps(out.top, out.height, sy);
  // Across first, every source row the rows' taps reach, then down.
  const int64_t firstRow = rows.front().start;
  const int64_t lastRow = rows.back().start + static_cast<int64_t>(rows.back().weights.size());
  std::vector<std::array<double, 4>> across(
      static_cast<std::size_t>((lastRow - firstRow) * out.width));
  for (int64_t y = firstRow; y < lastRow; ++y) {
    for (int64_t x = 0; x < out.width; ++x) {
      std::array<double, 4> sum{0, 0, 0, 0};
      const Taps& taps = columns[static_cast<std::size_t>(x)];
      for (std::size_t t = 0; t < taps.weights.size(); ++t) {
        const std::array<double, 4> pixel = premultiplied(taps.start + static_cast<int64_t>(t), y);
        for (std::size_t c = 0; c < 4; ++c) sum[c] += taps.weights[t] * pixel[c];
      }
      across[static_cast<std::size_t>((y - firstRow) * out.width + x)] = sum;
    }
  }
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
  for (int64_t y = 0; y < out.height; ++y) {
    const Taps& taps = rows[static_cast<std::size_t>(y)];
    for (int64_t x = 0; x < out.width; ++x) {
      std::array<double, 4> sum{0, 0, 0, 0};
      for (std::size_t t = 0; t < taps.weights.size(); ++t) {
        const std::array<double, 4>& pixel = across[static_cast<std::size_t>(
            (taps.start + static_cast<int64_t>(t) - firstRow) * out.width + x)];
        for (std::size_t c = 0; c < 4; ++c) sum[c] += taps.weights[t] * pixel[c];
      }
      // What a picture can show: alpha 0 to 255, no colour above its alpha.
      sum[3] = std::clamp(sum[3], 0.0, 255.0);
      for (std::size_t c = 0; c < 3; ++c) sum[c] = std::clamp(sum[c], 0.0, sum[3]);
      out.pixels[static_cast<std::size_t>(y * out.width + x)] = sum;
    }
  }
  return out;
}

// The ideal picture as the 8-bit straight RGBA a resize hands the reducer.
RgbaPicture Rounded(const FloatPicture& ideal) {
  RgbaPicture picture{static_cast<int32_t>(ideal.width), static_cast<int32_t>(ideal.height),
                      std::vector<uint8_t>(ideal.pixels.size() * 4)};
  for (std::size_t i = 0; i < ideal.pixels.size(); ++i) {
    const std::array<double, 4>& pixel = ideal.pixels[i];
    const double alpha = std::round(pixel[3]);
    picture.rgba[i * 4 + 3] = static_cast<uint8_t>(alpha);
    for (std::size_t c = 0; c < 3 && alpha > 0; ++c) {
      picture.rgba[i * 4 + c] =
          static_cast<uint8_t>(std::clamp(std::round(pixel[c] * 255.0 / pixel[3]), 0.0, 255.0));
    }
  }
  return picture;
}

ResizedPicture Nearest(const TimedPicture& timed, ScreenFrame target, const FitGeometry& fit) {
  const RgbaPicture& picture = timed.picture;
  const double sx = static_cast<double>(fit.x.numerator) / static_cast<double>(fit.x.denominator);
  const double sy = static_cast<double>(fit.y.numerator) / static_cast<double>(fit.y.denominator);
  ResizedPicture out;
  const int64_t left = static_cast<int64_t>(std::floor(timed.left * sx));
  const int64_t top = static_cast<int64_t>(std::floor(timed.top * sy));
  const int64_t right = std::min<int64_t>(
      target.width, static_cast<int64_t>(std::ceil((timed.left + picture.width) * sx)));
  const int64_t bottom = std::min<int64_t>(
      target.height, static_cast<int64_t>(std::ceil((timed.top + picture.height) * sy)));
  out.left = static_cast<int32_t>(left);
  out.top = static_cast<int32_t>(top);
  out.picture = {static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top), {}};
  out.picture.rgba.resize(static_cast<std::size_t>((right - left) * (bottom - top)) * 4);
  for (int64_t y = top; y < bottom; ++y) {
    for (int64_t x = left; x < right; ++x) {
      const auto sourceX =
          static_cast<int64_t>(std::floor((static_cast<double>(x) + 0.5) / sx)) - timed.left;
      const auto sourceY =
          static_cast<int64_t>(std::floor((static_cast<double>(y) + 0.5) / sy)) - timed.top;
      if (sourceX < 0 || sourceY < 0 || sourceX >= picture.width || sourceY >= picture.height) {
        continue;
      }
      std::copy_n(
          picture.rgba.data() + static_cast<std::size_t>(sourceY * picture.width + sourceX) * 4, 4,
          out.picture.rgba.data() +
              static_cast<std::size_t>((y - top) * (right - left) + (x - left)) * 4);
    }
  }
  return out;
}

// A reduced picture at its place: index 0 shows the background, the others their colour.
struct ShownPicture {
  int64_t left = 0, top = 0;
  IndexedPicture reduced;
};

ShownPicture Reduced(const ResizedPicture& resized, const Reduce& reduce) {
  if (resized.picture.width == 0) return {resized.left, resized.top, {}};
  return {resized.left, resized.top, reduce(resized.picture)};
}

struct Errors {
  double squared = 0;
  double samples = 0;
  double Psnr() const { return 10 * std::log10(255.0 * 255.0 / (squared / samples)); }
};

// The squared differences of shown from ideal over box, composited over each background.
void AddErrors(const FloatPicture& ideal, const ShownPicture& shown, int64_t left, int64_t top,
               int64_t right, int64_t bottom, Errors& errors) {
  constexpr double kBackgrounds[] = {0, 255, 128};
  for (int64_t y = top; y < bottom; ++y) {
    for (int64_t x = left; x < right; ++x) {
      std::array<double, 4> reference{0, 0, 0, 0};
      if (x >= ideal.left && y >= ideal.top && x < ideal.left + ideal.width &&
          y < ideal.top + ideal.height) {
        reference =
            ideal
                .pixels[static_cast<std::size_t>((y - ideal.top) * ideal.width + (x - ideal.left))];
      }
      const IndexedPicture& reduced = shown.reduced;
      uint8_t index = 0;
      if (x >= shown.left && y >= shown.top && x < shown.left + reduced.width &&
          y < shown.top + reduced.height) {
        index = reduced.indices[static_cast<std::size_t>((y - shown.top) * reduced.width +
                                                         (x - shown.left))];
      }
      for (const double background : kBackgrounds) {
        for (std::size_t c = 0; c < 3; ++c) {
          const double truth = reference[c] + (1 - reference[3] / 255.0) * background;
          const double seen = index == 0 ? background : reduced.colors[index - 1][c];
          errors.squared += (truth - seen) * (truth - seen);
          errors.samples += 1;
        }
      }
    }
  }
}

}  // namespace

FitQuality MeasureFitQuality(const Track& track, ScreenFrame target, const Reduce& reduce) {
  VideoFit fit;
  fit.frame = target;
  const FitGeometry geometry = PlanFit(
      fit, {static_cast<uint32_t>(track.frameWidth), static_cast<uint32_t>(track.frameHeight)});
  const double sx =
      static_cast<double>(geometry.x.numerator) / static_cast<double>(geometry.x.denominator);
  const double sy =
      static_cast<double>(geometry.y.numerator) / static_cast<double>(geometry.y.denominator);
  Errors ours, ideal, nearest;
  FitQuality quality;
  for (const TimedPicture& timed : track.pictures) {
    if (timed.picture.rgba.empty()) continue;
    const FloatPicture reference = IdealResize(timed, sx, sy);
    const ShownPicture candidates[] = {
        Reduced(ResizePicture(timed.picture, timed.left, timed.top, geometry), reduce),
        Reduced({static_cast<int32_t>(reference.left), static_cast<int32_t>(reference.top),
                 Rounded(reference)},
                reduce),
        Reduced(Nearest(timed, target, geometry), reduce)};
    // Every pixel any of them shows, within the frame.
    int64_t left = reference.left, top = reference.top;
    int64_t right = reference.left + reference.width, bottom = reference.top + reference.height;
    for (const ShownPicture& shown : candidates) {
      left = std::min(left, shown.left);
      top = std::min(top, shown.top);
      right = std::max(right, shown.left + shown.reduced.width);
      bottom = std::max(bottom, shown.top + shown.reduced.height);
    }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, target.width);
    bottom = std::min<int64_t>(bottom, target.height);
    AddErrors(reference, candidates[0], left, top, right, bottom, ours);
    AddErrors(reference, candidates[1], left, top, right, bottom, ideal);
    AddErrors(reference, candidates[2], left, top, right, bottom, nearest);
    ++quality.pictures;
  }
  quality.ours = ours.Psnr();
  quality.ideal = ideal.Psnr();
  quality.nearest = nearest.Psnr();
  return quality;
}

}  // namespace xsub::track
