// A picture as the parts it shows apart on the screen, bands of drawn rows with transparent
// rows between them (a sign at the top and a caption at the bottom, composed from two windows
// into one picture), and the picture made again with each part moved on its own.
#ifndef XSUB_TRACK_FIT_PICTURE_PARTS_H_
#define XSUB_TRACK_FIT_PICTURE_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "track/fit/frame_fit.h"
#include "xsub/track/picture.hpp"

namespace xsub::track {

// The boxes of picture's bands of rows that draw anything (alpha above 0, or an index other
// than 0), top to bottom, in the picture's own coordinates; none when nothing is drawn.
std::vector<PixelBox> DrawnParts(const RgbaPicture& picture);
std::vector<PixelBox> DrawnParts(const IndexedPicture& exact);

// Pixels of pixelBytes bytes each, rows back to back, and where their top-left pixel lies.
struct PlacedPixels {
  int64_t left = 0;
  int64_t top = 0;
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> pixels;
};

// The pixels (whose top-left pixel is at left, top) with each move's box moved by it, in the
// box that holds them all (zeros, which are transparent, around them). The moves' boxes hold
// every drawn pixel (one whose last byte, its alpha or index, is not 0); where two overlap once
// moved, the drawn pixels of the later are drawn over the earlier.
PlacedPixels MoveParts(std::span<const uint8_t> pixels, int64_t width, std::size_t pixelBytes,
                       int64_t left, int64_t top, std::span<const PartMove> moves);

}  // namespace xsub::track

#endif  // XSUB_TRACK_FIT_PICTURE_PARTS_H_
