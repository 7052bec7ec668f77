// The geometry of fitting pictures to a video's frame: which area of the source frame is kept,
// the frame it becomes, where a picture reaching outside the area moves to, and which window
// of source pixels a scaler turns into which window of target pixels.
#ifndef XSUB_TRACK_FIT_FRAME_FIT_H_
#define XSUB_TRACK_FIT_FRAME_FIT_H_

#include <cstdint>
#include <span>
#include <vector>

#include "xsub/track/placement.hpp"
#include "xsub/track/video_fit.hpp"

namespace xsub::track {

// A rectangle of pixels; left and top may be negative, width and height are not.
struct PixelBox {
  int64_t left = 0;
  int64_t top = 0;
  int64_t width = 0;
  int64_t height = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Target length over source length of one axis, in lowest terms.
struct AxisScale {
  int64_t numerator = 1;
  int64_t denominator = 1;
  bool Identity() const { return numerator == denominator; }
};

struct FitGeometry {
  ScreenFrame source;
  VideoCrop area;  // within source: the whole of it unless the video is cropped
  bool cropped = false;
  ScreenFrame target;
  AxisScale x;
  AxisScale y;

  bool Resizes() const { return !x.Identity() || !y.Identity(); }
  // What a picture moved inside the area keeps between itself and the area's edge: 2 % of the
  // area's height, as players keep subtitles off a video's edge.
  int64_t InsideMargin() const;
};

// Throws TrackError when the crop reaches outside source, or the target is larger than
// kMaxFitWidth x kMaxFitHeight.
FitGeometry PlanFit(const VideoFit& fit, ScreenFrame source);

// The resizes that make geometry's, in order: geometry itself, unless it shrinks a side to
// less than a sixteenth or enlarges one more than sixteen times, which goes in steps of that
// factor at most (the scaler's window grows with the factor: 1080 lines to 1 x 1 at once held
// 428 MB, 8192 x 4320 7 GB, a 1 x 1 frame to 1793 x 1409 2.6 GB). Each step after the first
// resizes the whole frame of the one before; their scales multiply to geometry's, so a picture
// lands where one resize would put it.
std::vector<FitGeometry> ResizeSteps(const FitGeometry& geometry);

// How far drawn (in the area's coordinates) moves so that it lies inside an area of the given
// size with margin to spare on the side it crossed: by the least distance that does it, and no
// further than the other side allows. Along an axis where it is longer than the area, it is
// centred on the area.
Position MoveInside(const PixelBox& drawn, const ScreenFrame& area, int64_t margin);

// Rows of a picture that move inside the area as one, and by how much.
struct PartMove {
  PixelBox drawn;  // before the move, in the area's coordinates
  Position move;
  friend bool operator==(const PartMove&, const PartMove&) = default;
};

// Where the parts of one picture move: parts are the boxes of its bands of drawn rows, top to
// bottom, each apart from the next by transparent rows (a sign at the top and a caption at the
// bottom). Each moves as MoveInside moves it, on its own, so that a sign above the area and a
// caption below it both stay whole where the picture they make is taller than the area. Where
// that would bring two closer than the margin (or than they were, when closer), or make them
// overlap, they move as one, as the lines of one caption must, where the area holds them both.
std::vector<PartMove> MovePartsInside(std::span<const PixelBox> parts, const ScreenFrame& area,
                                      int64_t margin);

// The source pixels start to start + length of one axis, widened to a window that a scaler turns
// into target pixels: far enough on each side that the filter reads only transparency beyond
// the picture, starting and ending where target pixels begin, and a multiple of granule long
// (at least) so that pictures of about the same size share a scaler.
struct AxisWindow {
  int64_t sourceStart = 0;
  int64_t sourceLength = 0;
  int64_t targetStart = 0;
  int64_t targetLength = 0;
  friend bool operator==(const AxisWindow&, const AxisWindow&) = default;
};
AxisWindow ScaleWindow(int64_t start, int64_t length, AxisScale scale, int64_t granule);

}  // namespace xsub::track

#endif  // XSUB_TRACK_FIT_FRAME_FIT_H_
