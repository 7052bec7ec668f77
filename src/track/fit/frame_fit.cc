#include "track/fit/frame_fit.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace xsub::track {
namespace {

// Past this denominator a window cannot start on a whole target pixel without growing far
// beyond the picture; the window then starts on the nearest one, at most half a pixel off.
constexpr int64_t kMostExactDenominator = 64;
// The filter reaches this many pixels of the coarser of the two grids on each side.
constexpr int64_t kFilterReach = 3;
// A shrink's filter reaches kFilterReach target pixels beyond a picture, which is that many
// times the factor in source pixels, and an enlargement's reach and window granule are source
// pixels, that many times the factor in target pixels; all of them are held in the scaler's
// planes. Past this factor the planes would grow with the factor rather than with the picture
// (a whole frame resized to 1 x 1 at once would take some 400 MB, a 1 x 1 frame to 1793 x 1409
// 2.6 GB), so a resize goes in steps of at most this factor.
constexpr uint32_t kMostFactor = 16;

AxisScale ScaleOf(uint32_t from, uint32_t to) {
  // A track of no frame (a stream that shows nothing) has no picture to scale.
  if (from == 0 || to == 0) return {1, 1};
  const int64_t common = std::gcd(int64_t{from}, int64_t{to});
  return {to / common, from / common};
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
  return value / divisor - (value % divisor != 0 && value < 0 ? 1 : 0);
}

int64_t FloorToMultiple(int64_t value, int64_t step) { return FloorDiv(value, step) * step; }

int64_t CeilToMultiple(int64_t value, int64_t step) { return -FloorToMultiple(-value, step); }

// value * scale, rounded half up.
int64_t Scaled(int64_t value, AxisScale scale) {
  return FloorDiv(2 * value * scale.numerator + scale.denominator, 2 * scale.denominator);
}

std::string Size(uint32_t width, uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

int64_t FitGeometry::InsideMargin() const { return (int64_t{area.height} * 2 + 50) / 100; }

FitGeometry PlanFit(const VideoFit& fit, ScreenFrame source) {
  FitGeometry geometry;
  geometry.source = source;
  geometry.area = {source.width, source.height, 0, 0};
  if (fit.videoCrop) {
    const VideoCrop& crop = *fit.videoCrop;
    if (crop.width == 0 || crop.height == 0 || uint64_t{crop.left} + crop.width > source.width ||
        uint64_t{crop.top} + crop.height > source.height) {
      throw TrackError({{},
                        "the video crop " + Size(crop.width, crop.height) + "+" +
                            std::to_string(crop.left) + "+" + std::to_string(crop.top) +
                            " reaches outside the source frame, " +
                            Size(source.width, source.height)});
    }
    geometry.area = crop;
    geometry.cropped = true;
  }
  geometry.target = fit.frame.value_or(ScreenFrame{geometry.area.width, geometry.area.height});
  geometry.x = ScaleOf(geometry.area.width, geometry.target.width);
  geometry.y = ScaleOf(geometry.area.height, geometry.target.height);
  // A frame kept as it is costs nothing; one resized is held as planes of its size.
  const auto larger = [](uint32_t a, uint32_t b) { return a > b ? a : b; };
  if (geometry.Resizes() &&
      (larger(geometry.target.width, geometry.area.width) > kMaxFitWidth ||
       larger(geometry.target.height, geometry.area.height) > kMaxFitHeight)) {
    throw TrackError({{},
                      "cannot resize " + Size(geometry.area.width, geometry.area.height) + " to " +
                          Size(geometry.target.width, geometry.target.height) +
                          ": frames are resized up to " + Size(kMaxFitWidth, kMaxFitHeight)});
  }
  return geometry;
}

std::vector<FitGeometry> ResizeSteps(const FitGeometry& geometry) {
  // Each side to the target, or to a sixteenth (sixteen times) of what it was where the target
  // is smaller (larger) still.
  const auto next = [](uint32_t from, uint32_t to) -> uint32_t {
    if (uint64_t{to} * kMostFactor < from) return (from + kMostFactor - 1) / kMostFactor;
    if (to > uint64_t{from} * kMostFactor) return from * kMostFactor;
    return to;
  };
  std::vector<FitGeometry> steps;
  FitGeometry step = geometry;
  while (true) {
    step.target = {next(step.area.width, geometry.target.width),
                   next(step.area.height, geometry.target.height)};
    step.x = ScaleOf(step.area.width, step.target.width);
    step.y = ScaleOf(step.area.height, step.target.height);
    steps.push_back(step);
    if (step.target.width == geometry.target.width &&
        step.target.height == geometry.target.height) {
      return steps;
    }
    // The next step resizes the whole of this one's frame.
    step.source = step.target;
    step.area = {step.target.width, step.target.height, 0, 0};
    step.cropped = false;
  }
}

namespace {

// How far the span start to start + length moves along an axis 0 to size.
int64_t MoveAlong(int64_t start, int64_t length, int64_t size, int64_t margin) {
  if (length > size) return FloorDiv(size - length, 2) - start;
  if (start < 0) return std::min(margin, size - length) - start;
  if (start + length > size) return std::max(int64_t{0}, size - margin - length) - start;
  return 0;
}

}  // namespace

Position MoveInside(const PixelBox& drawn, const ScreenFrame& area, int64_t margin) {
  return {static_cast<int32_t>(MoveAlong(drawn.left, drawn.width, area.width, margin)),
          static_cast<int32_t>(MoveAlong(drawn.top, drawn.height, area.height, margin))};
}

namespace {

PixelBox Joined(const PixelBox& above, const PixelBox& below) {
  const int64_t left = std::min(above.left, below.left);
  const int64_t right = std::max(above.left + above.width, below.left + below.width);
  return {left, above.top, right - left, below.top + below.height - above.top};
}

// Whether below, moved on its own, would come too close to above (or cross it).
bool TooClose(const PartMove& above, const PartMove& below, int64_t margin) {
  const int64_t gap = below.drawn.top - (above.drawn.top + above.drawn.height);
  const int64_t movedGap = gap + below.move.y - above.move.y;
  return movedGap < std::min(gap, margin) || movedGap < 1;
}

bool Fits(const PixelBox& box, const ScreenFrame& area) {
  return box.width <= int64_t{area.width} && box.height <= int64_t{area.height};
}

}  // namespace

std::vector<PartMove> MovePartsInside(std::span<const PixelBox> parts, const ScreenFrame& area,
                                      int64_t margin) {
  // A part joined to the one above moves by another distance, which may bring it too close to
  // the one above that: joining goes back up as far as it must, each part joined at most once.
  // Parts that cannot show whole together are not joined: joined, they would be centred and
  // cut, losing what shows of each; apart, the lower is drawn over the upper.
  std::vector<PartMove> moves;
  for (const PixelBox& part : parts) {
    PartMove next{part, MoveInside(part, area, margin)};
    while (!moves.empty() && TooClose(moves.back(), next, margin) &&
           Fits(Joined(moves.back().drawn, next.drawn), area)) {
      next.drawn = Joined(moves.back().drawn, next.drawn);
      next.move = MoveInside(next.drawn, area, margin);
      moves.pop_back();
    }
    moves.push_back(next);
  }
  return moves;
}

AxisWindow ScaleWindow(int64_t start, int64_t length, AxisScale scale, int64_t granule) {
  const bool exact = scale.denominator <= kMostExactDenominator;
  // The window starts and grows in steps of whole target pixels where the scale allows it.
  const int64_t step = exact ? scale.denominator : 1;
  const int64_t coarse = std::max(scale.numerator, scale.denominator);
  const int64_t reach = (kFilterReach * coarse + scale.numerator - 1) / scale.numerator + 1;
  AxisWindow window;
  window.sourceStart = FloorToMultiple(start - reach, step);
  const int64_t end = CeilToMultiple(start + length + reach, step);
  window.sourceLength = CeilToMultiple(end - window.sourceStart, CeilToMultiple(granule, step));
  window.targetStart = exact ? window.sourceStart / scale.denominator * scale.numerator
                             : Scaled(window.sourceStart, scale);
  window.targetLength = exact ? window.sourceLength / scale.denominator * scale.numerator
                              : std::max(int64_t{1}, Scaled(window.sourceLength, scale));
  return window;
}

}  // namespace xsub::track
