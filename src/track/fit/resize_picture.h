// A picture resized with its position from the source grid of a fit to its target grid, through
// the scaler on premultiplied alpha: a straight colour would bleed the colour of transparent
// pixels (black, mostly) into a picture's soft edge.
#ifndef XSUB_TRACK_FIT_RESIZE_PICTURE_H_
#define XSUB_TRACK_FIT_RESIZE_PICTURE_H_

#include <cstdint>

#include "track/fit/frame_fit.h"
#include "xsub/track/picture.hpp"

namespace xsub::track {

struct ResizedPicture {
  int32_t left = 0;
  int32_t top = 0;
  RgbaPicture picture;  // 0 x 0 when nothing of it shows any more
};

// The source window, in pixels, up to which the scaler's planes are made whole; past it they
// are made and resized in bands of rows (the same bytes), so that a huge picture costs little
// beside itself.
inline constexpr int64_t kWholePlanePixels = int64_t{1} << 21;

// picture's top-left pixel is at left, top of the area (source pixels); the result's at the
// position it holds (target pixels), cut to the pixels it draws and to the target frame.
// wholePlanePixels is smaller only in tests.
ResizedPicture ResizePicture(const RgbaPicture& picture, int64_t left, int64_t top,
                             const FitGeometry& geometry,
                             int64_t wholePlanePixels = kWholePlanePixels);
// The same for a picture not needed afterwards: its memory goes back to the thread once read,
// and the result is drawn into it, as the reader's next picture would be.
ResizedPicture ResizePicture(RgbaPicture&& picture, int64_t left, int64_t top,
                             const FitGeometry& geometry);

// The pixels of picture whose alpha is above 0, as a box of the picture's own coordinates
// (0 x 0 at 0, 0 when there are none).
PixelBox DrawnBox(const RgbaPicture& picture);

}  // namespace xsub::track

#endif  // XSUB_TRACK_FIT_RESIZE_PICTURE_H_
