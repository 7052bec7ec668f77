#include "track/fit/resize_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "track/fit/scaler.h"
#include "track/picture/rgba_canvas.h"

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

// colour * alpha / 255, rounded: (x + (x >> 8) + 1) >> 8 is x / 255 for every x to 65534, in
// shifts that vector code does sixteen at a time.
uint8_t Premultiplied(uint32_t colour, uint32_t alpha) {
  const uint32_t x = colour * alpha + 127;
  return static_cast<uint8_t>((x + (x >> 8) + 1) >> 8);
}

// Each thread's planes, kept from picture to picture: their memory, given back to the system
// after each picture, would cost a page fault a page when taken again. One target plane takes
// each channel in turn, as it is copied into the picture made: four of an enlarged 8192 x 4320
// picture would hold 140 MB beside it. Planes that grew past kKeptPlaneBytes for a huge
// picture are given back once it is resized, as a job holds about 40 MB beside the picture it
// works on.
struct Planes {
  std::array<AlignedPlane, 4> source;  // R, G, B premultiplied, and alpha; a band uses the first
  AlignedPlane target;
};
constexpr std::size_t kKeptPlaneBytes = std::size_t{16} << 20;

class KeepingFewPlanes {
 public:
  explicit KeepingFewPlanes(Planes& planes) : planes_(planes) {}
  KeepingFewPlanes(const KeepingFewPlanes&) = delete;
  KeepingFewPlanes& operator=(const KeepingFewPlanes&) = delete;
  ~KeepingFewPlanes() {
    std::size_t held = planes_.target.HeldBytes();
    for (const AlignedPlane& plane : planes_.source) held += plane.HeldBytes();
    if (held <= kKeptPlaneBytes) return;
    for (AlignedPlane& plane : planes_.source) plane.Release();
    planes_.target.Release();
  }

 private:
  Planes& planes_;
};

// The source planes of a window up to this many pixels are made whole (the common case, a
// line of text); larger windows are filled and resized kBandRows rows at a time, so that an
// 8192 x 4320 picture does not hold four planes of its size beside it.
constexpr int64_t kBandRows = 128;

// Whether box's pixels (picture coordinates) are grey once premultiplied: their three colours
// equal, which lets one plane stand for three.
bool IsGrey(const RgbaPicture& picture, const PixelBox& box) {
  const std::size_t width = Index(picture.width);
  for (int64_t row = 0; row < box.height; ++row) {
    const uint8_t* in = picture.rgba.data() + (Index(box.top + row) * width + Index(box.left)) * 4;
    uint8_t differ = 0;
    for (int64_t column = 0; column < box.width; ++column, in += 4) {
      const uint32_t alpha = in[kAlpha];
      const uint8_t red = Premultiplied(in[0], alpha);
      differ |= static_cast<uint8_t>((red ^ Premultiplied(in[1], alpha)) |
                                     (red ^ Premultiplied(in[2], alpha)));
    }
    if (differ != 0) return false;
  }
  return true;
}

// One channel of box's pixels (picture coordinates) into plane, premultiplied for a colour (0
// to 2; kAlpha as it is), box's top-left pixel at x, y of the window, and zeros around it. The
// plane holds the window's rows from top, as many as it has.
void FillChannel(AlignedPlane& plane, const RgbaPicture& picture, const PixelBox& box, int64_t x,
                 int64_t y, int64_t top, std::size_t channel) {
  const std::size_t width = Index(picture.width);
  const int64_t rows = plane.height();
  const int64_t from = std::clamp<int64_t>(y - top, 0, rows);
  const int64_t to = std::clamp<int64_t>(y + box.height - top, 0, rows);
  const std::size_t stride = Index(plane.stride());
  std::fill_n(plane.data(), Index(from) * stride, 0);
  std::fill(plane.Row(static_cast<int32_t>(to)), plane.data() + Index(rows) * stride, 0);
  for (int64_t row = from; row < to; ++row) {
    const int64_t pictureRow = box.top + top + row - y;
    const uint8_t* in = picture.rgba.data() + (Index(pictureRow) * width + Index(box.left)) * 4;
    uint8_t* line = plane.Row(static_cast<int32_t>(row));
    std::fill_n(line, Index(x), 0);
    std::fill(line + x + box.width, line + plane.stride(), 0);
    uint8_t* out = line + x;
    const std::size_t columns = Index(box.width);
    if (channel == kAlpha) {
      for (std::size_t column = 0; column < columns; ++column)
        out[column] = in[column * 4 + kAlpha];
      continue;
    }
    for (std::size_t column = 0; column < columns; ++column) {
      out[column] = Premultiplied(in[column * 4 + channel], in[column * 4 + kAlpha]);
    }
  }
}

// Alpha below kLeastShownAlpha made 0 within the box, and the box of what is left.
PixelBox ShownAlpha(AlignedPlane& alpha, const PixelBox& within) {
  int64_t left = within.left + within.width, right = within.left;
  int64_t top = within.top + within.height, bottom = within.top;
  const int64_t end = within.left + within.width;
  for (int64_t y = within.top; y < within.top + within.height; ++y) {
    uint8_t* row = alpha.Row(static_cast<int32_t>(y));
    for (int64_t x = within.left; x < end; ++x) {
      row[x] = row[x] < kLeastShownAlpha ? uint8_t{0} : row[x];
    }
    int64_t first = within.left;
    while (first < end && row[first] == 0) ++first;
    if (first == end) continue;
    int64_t last = end - 1;
    while (row[last] == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last + 1);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (right <= left) return {};
  return {left, top, right - left, bottom - top};
}

// 255 / alpha in 16.16, so that a colour is made straight again without a division.
const std::array<uint32_t, 256>& Reciprocals() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> reciprocals{};
    for (uint32_t alpha = 1; alpha < 256; ++alpha) {
      reciprocals[alpha] = ((255u << 16) + alpha / 2) / alpha;
    }
    return reciprocals;
  }();
  return table;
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

namespace {

// given, where not null, is picture's own pixels to let go once they are read (picture then
// refers to them no more), so that the result is drawn into that memory.
ResizedPicture Resize(const RgbaPicture& picture, int64_t left, int64_t top,
                      const FitGeometry& geometry, std::vector<uint8_t>* given,
                      int64_t wholePlanePixels) {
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

  thread_local Planes planes;
  const KeepingFewPlanes keeping(planes);
  const auto sourceWidth = static_cast<int32_t>(x.sourceLength);
  const auto sourceHeight = static_cast<int32_t>(y.sourceLength);
  const auto targetWidth = static_cast<int32_t>(x.targetLength);
  const auto targetHeight = static_cast<int32_t>(y.targetLength);
  planes.target.Reset(targetWidth, targetHeight);
  // A grey picture's three colour planes are one plane three times: it is resized once.
  const bool grey = IsGrey(picture, inPicture);
  const bool whole = x.sourceLength * y.sourceLength <= wholePlanePixels;
  const auto letGo = [&] {
    if (given != nullptr) RecyclePixels(std::move(*given));
    given = nullptr;
  };
  if (whole) {
    for (std::size_t c = grey ? 2 : 0; c < 4; ++c) {
      planes.source[c].Reset(sourceWidth, sourceHeight);
      FillChannel(planes.source[c], picture, inPicture, planeX, planeY, 0, c);
    }
    letGo();
  }
  // One channel resized into the target plane: whole, or a band of rows at a time.
  const auto resizeChannel = [&](std::size_t channel) {
    if (whole) {
      ResizePlanes(std::span(&planes.source[channel], 1), std::span(&planes.target, 1));
      return;
    }
    AlignedPlane& band = planes.source[0];
    BandedResize resize(sourceWidth, sourceHeight, std::span(&planes.target, 1));
    for (int32_t bandTop = 0; bandTop < sourceHeight;) {
      const auto rows = static_cast<int32_t>(std::min<int64_t>(kBandRows, sourceHeight - bandTop));
      band.Reset(sourceWidth, rows);
      FillChannel(band, picture, inPicture, planeX, planeY, bandTop, channel);
      resize.Feed(std::span(&band, 1), bandTop, rows);
      bandTop += rows;
    }
  };
  resizeChannel(kAlpha);
  // The target frame in the plane's coordinates.
  const int64_t frameLeft = std::max(int64_t{0}, -x.targetStart);
  const int64_t frameTop = std::max(int64_t{0}, -y.targetStart);
  const PixelBox frame{
      frameLeft, frameTop,
      std::max(int64_t{0},
               std::min(x.targetLength, geometry.target.width - x.targetStart) - frameLeft),
      std::max(int64_t{0},
               std::min(y.targetLength, geometry.target.height - y.targetStart) - frameTop)};
  const PixelBox shown = ShownAlpha(planes.target, frame);
  if (shown.width == 0) {
    letGo();
    return {};
  }

  ResizedPicture resized;
  resized.left = static_cast<int32_t>(x.targetStart + shown.left);
  resized.top = static_cast<int32_t>(y.targetStart + shown.top);
  resized.picture.width = static_cast<int32_t>(shown.width);
  resized.picture.height = static_cast<int32_t>(shown.height);
  resized.picture.rgba = PixelBuffer(Index(shown.width) * 4, Index(shown.height));
  uint8_t* const pixels = resized.picture.rgba.data();
  // Each channel of the shown box into the picture, premultiplied: the alpha first, then the
  // colours, each resized in turn into the one target plane.
  const auto take = [&](std::size_t to, std::size_t count) {
    for (int64_t row = 0; row < shown.height; ++row) {
      const uint8_t* in = planes.target.Row(static_cast<int32_t>(shown.top + row)) + shown.left;
      uint8_t* out = pixels + Index(row * shown.width) * 4 + to;
      for (int64_t column = 0; column < shown.width; ++column, out += 4) {
        for (std::size_t c = 0; c < count; ++c) out[c] = in[column];
      }
    }
  };
  take(kAlpha, 1);
  if (grey) {
    resizeChannel(2);
    take(0, 3);
  } else {
    for (std::size_t c = 0; c < 3; ++c) {
      resizeChannel(c);
      take(c, 1);
    }
  }
  letGo();
  // Straight colours again.
  const std::array<uint32_t, 256>& reciprocals = Reciprocals();
  uint8_t* const end = pixels + resized.picture.rgba.size();
  for (uint8_t* out = pixels; out != end; out += 4) {
    const uint32_t opacity = out[kAlpha];
    if (opacity == 255) continue;
    if (opacity == 0) {
      out[0] = out[1] = out[2] = 0;
      continue;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      // The filter's lobes may leave a colour above its alpha, which no straight colour can
      // show; at most the alpha, the product rounds to at most 255.
      const uint32_t premultiplied = std::min<uint32_t>(out[c], opacity);
      out[c] = static_cast<uint8_t>((premultiplied * reciprocals[opacity] + 32768) >> 16);
    }
  }
  return resized;
}

}  // namespace

namespace {

// The steps after the first of a resize past sixteen times, each on the picture the one before
// made (and lets go).
ResizedPicture ResizeOnwards(ResizedPicture resized, std::span<const FitGeometry> steps,
                             int64_t wholePlanePixels) {
  for (const FitGeometry& step : steps) {
    if (resized.picture.width == 0) break;
    RgbaPicture from = std::move(resized.picture);
    resized = Resize(from, resized.left, resized.top, step, &from.rgba, wholePlanePixels);
  }
  return resized;
}

}  // namespace

ResizedPicture ResizePicture(const RgbaPicture& picture, int64_t left, int64_t top,
                             const FitGeometry& geometry, int64_t wholePlanePixels) {
  const std::vector<FitGeometry> steps = ResizeSteps(geometry);
  return ResizeOnwards(Resize(picture, left, top, steps.front(), nullptr, wholePlanePixels),
                       std::span(steps).subspan(1), wholePlanePixels);
}

ResizedPicture ResizePicture(RgbaPicture&& picture, int64_t left, int64_t top,
                             const FitGeometry& geometry) {
  const std::vector<FitGeometry> steps = ResizeSteps(geometry);
  return ResizeOnwards(Resize(picture, left, top, steps.front(), &picture.rgba, kWholePlanePixels),
                       std::span(steps).subspan(1), kWholePlanePixels);
}

}  // namespace xsub::track
