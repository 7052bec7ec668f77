#include "track/fit/resize_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "track/fit/scaler.h"

namespace xsub::track {
namespace {

// Windows grow to multiples of these (in source pixels, and of the scale's denominator), so that
// the lines of a track share a few scalers.
constexpr int64_t kWidthGranule = 64;
constexpr int64_t kHeightGranule = 16;
// Source pixels this far beyond the area, in target pixels, cannot reach it through the filter.
constexpr int64_t kBeyondReach = 8;

constexpr std::size_t kAlpha = 3;
// The filter's outer lobes ring faintly around a hard edge, some target pixels beyond it: below
// this alpha no background shows a difference, and keeping them would only grow the picture.
constexpr uint8_t kLeastShownAlpha = 4;

std::size_t Index(int64_t value) { return static_cast<std::size_t>(value); }

// The part of drawn (area coordinates) that can reach the area once filtered.
PixelBox WithinReach(const PixelBox& drawn, const FitGeometry& geometry) {
  const auto clip = [](int64_t start, int64_t length, int64_t size, const AxisScale& scale,
                       int64_t& newStart, int64_t& newLength) {
    const int64_t beyond =
        kBeyondReach *
        std::max(int64_t{1}, (scale.denominator + scale.numerator - 1) / scale.numerator);
    newStart = std::max(start, -beyond);
    newLength = std::max(int64_t{0}, std::min(start + length, size + beyond) - newStart);
  };
  PixelBox box;
  clip(drawn.left, drawn.width, geometry.area.width, geometry.x, box.left, box.width);
  clip(drawn.top, drawn.height, geometry.area.height, geometry.y, box.top, box.height);
  return box;
}

// One channel of the pixels of box (picture coordinates), premultiplied by alpha, into plane at
// offset x, y; the rest of the plane stays as it was (transparent).
void FillPlane(AlignedPlane& plane, const RgbaPicture& picture, const PixelBox& box, int64_t x,
               int64_t y, std::size_t channel) {
  const std::size_t width = Index(picture.width);
  for (int64_t row = 0; row < box.height; ++row) {
    const uint8_t* in = picture.rgba.data() + (Index(box.top + row) * width + Index(box.left)) * 4;
    uint8_t* out = plane.Row(static_cast<int32_t>(y + row)) + x;
    for (int64_t column = 0; column < box.width; ++column, in += 4) {
      const unsigned alpha = in[kAlpha];
      out[column] = channel == kAlpha ? static_cast<uint8_t>(alpha)
                                      : static_cast<uint8_t>((in[channel] * alpha + 127) / 255);
    }
  }
}

// The box of alpha above 0 in plane within columns and rows 0 to the limits.
PixelBox AlphaBox(const AlignedPlane& plane, const PixelBox& within) {
  int64_t left = within.left + within.width, right = within.left;
  int64_t top = within.top + within.height, bottom = within.top;
  for (int64_t y = within.top; y < within.top + within.height; ++y) {
    const uint8_t* row = plane.Row(static_cast<int32_t>(y));
    int64_t first = within.left;
    while (first < within.left + within.width && row[first] == 0) ++first;
    if (first == within.left + within.width) continue;
    int64_t last = within.left + within.width - 1;
    while (row[last] == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last + 1);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (right <= left) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace

PixelBox DrawnBox(const RgbaPicture& picture) {
  const int64_t width = picture.width;
  int64_t left = width, right = 0, top = picture.height, bottom = 0;
  for (int64_t y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.rgba.data() + Index(y * width) * 4;
    int64_t first = 0;
    while (first < width && row[first * 4 + 3] == 0) ++first;
    if (first == width) continue;
    int64_t last = width - 1;
    while (row[last * 4 + 3] == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last + 1);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (right <= left) return {};
  return {left, top, right - left, bottom - top};
}

ResizedPicture ResizePicture(const RgbaPicture& picture, int64_t left, int64_t top,
                             const FitGeometry& geometry) {
  PixelBox drawn = DrawnBox(picture);
  drawn.left += left;
  drawn.top += top;
  const PixelBox kept = WithinReach(drawn, geometry);
  if (kept.width == 0 || kept.height == 0) return {};
  const AxisWindow x = ScaleWindow(kept.left, kept.width, geometry.x, kWidthGranule);
  const AxisWindow y = ScaleWindow(kept.top, kept.height, geometry.y, kHeightGranule);
  const PixelBox inPicture{kept.left - left, kept.top - top, kept.width, kept.height};
  const int64_t planeX = kept.left - x.sourceStart;
  const int64_t planeY = kept.top - y.sourceStart;

  std::array<AlignedPlane, 1> source{
      AlignedPlane(static_cast<int32_t>(x.sourceLength), static_cast<int32_t>(y.sourceLength))};
  std::array<AlignedPlane, 1> alpha{
      AlignedPlane(static_cast<int32_t>(x.targetLength), static_cast<int32_t>(y.targetLength))};
  FillPlane(source[0], picture, inPicture, planeX, planeY, kAlpha);
  ResizePlanes(source, alpha);
  for (int32_t row = 0; row < alpha[0].height(); ++row) {
    uint8_t* values = alpha[0].Row(row);
    for (int32_t column = 0; column < alpha[0].width(); ++column) {
      if (values[column] < kLeastShownAlpha) values[column] = 0;
    }
  }
  // The target frame in the plane's coordinates.
  const int64_t frameLeft = std::max(int64_t{0}, -x.targetStart);
  const int64_t frameTop = std::max(int64_t{0}, -y.targetStart);
  const PixelBox frame{
      frameLeft, frameTop,
      std::max(int64_t{0},
               std::min(x.targetLength, geometry.target.width - x.targetStart) - frameLeft),
      std::max(int64_t{0},
               std::min(y.targetLength, geometry.target.height - y.targetStart) - frameTop)};
  const PixelBox shown = AlphaBox(alpha[0], frame);
  if (shown.width == 0) return {};

  ResizedPicture resized;
  resized.left = static_cast<int32_t>(x.targetStart + shown.left);
  resized.top = static_cast<int32_t>(y.targetStart + shown.top);
  resized.picture.width = static_cast<int32_t>(shown.width);
  resized.picture.height = static_cast<int32_t>(shown.height);
  resized.picture.rgba.assign(Index(shown.width * shown.height) * 4, 0);
  std::array<AlignedPlane, 1> channel{AlignedPlane(alpha[0].width(), alpha[0].height())};
  for (std::size_t c = 0; c < 4; ++c) {
    if (c != kAlpha) {
      FillPlane(source[0], picture, inPicture, planeX, planeY, c);
      ResizePlanes(source, channel);
    }
    const AlignedPlane& plane = c == kAlpha ? alpha[0] : channel[0];
    for (int64_t row = 0; row < shown.height; ++row) {
      const uint8_t* a = alpha[0].Row(static_cast<int32_t>(shown.top + row)) + shown.left;
      const uint8_t* in = plane.Row(static_cast<int32_t>(shown.top + row)) + shown.left;
      uint8_t* out = resized.picture.rgba.data() + Index(row * shown.width) * 4 + c;
      for (int64_t column = 0; column < shown.width; ++column, out += 4) {
        const unsigned opacity = a[column];
        if (c == kAlpha) {
          *out = static_cast<uint8_t>(opacity);
        } else if (opacity != 0) {
          // The filter's lobes may leave a colour above its alpha, which no straight colour
          // can show.
          const unsigned premultiplied = std::min<unsigned>(in[column], opacity);
          *out = static_cast<uint8_t>((premultiplied * 255 + opacity / 2) / opacity);
        }
      }
    }
  }
  return resized;
}

}  // namespace xsub::track
