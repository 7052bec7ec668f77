// Where a picture goes on screen: cut to what it draws, placed in a frame, and a packet's
// bitmap drawn back at its place. Pure functions on planes of palette indices, one byte a pixel,
// rows back to back (0 is transparent).
#ifndef XSUB_TRACK_PLACEMENT_HPP_
#define XSUB_TRACK_PLACEMENT_HPP_

#include <cstdint>
#include <span>
#include <vector>

#include "xsub.hpp"

namespace xsub::track {

// A position on screen, as a packet holds it: -32768 to 65535.
struct Position {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// The size of the frame a picture is placed in.
struct ScreenFrame {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct Alignment {
  enum class Horizontal { kLeft, kCentre, kRight } horizontal = Horizontal::kCentre;
  enum class Vertical { kTop, kMiddle, kBottom } vertical = Vertical::kBottom;
  friend bool operator==(const Alignment&, const Alignment&) = default;
};

// Space kept between the picture and the frame's edges on the sides it is aligned to.
struct Margin {
  uint32_t x = 0;
  uint32_t y = 0;
};

// The smallest rectangle holding every pixel that is not 0, and where it begins in the picture.
// A picture with no such pixel gives an empty rectangle (width and height 0) at 0, 0.
struct CropBox {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};
// indices holds width x height pixels.
CropBox FindDrawnBox(std::span<const uint8_t> indices, uint32_t width, uint32_t height);
// The pixels of box, which lies inside the picture of the given width that indices holds.
std::vector<uint8_t> Cut(std::span<const uint8_t> indices, uint32_t width, const CropBox& box);

// The top-left corner of a width x height picture aligned in frame, margin away from the sides
// it is aligned to; a centred picture that cannot be centred exactly sits a pixel left or up.
// Fails with Errc::kPositionOutOfRange when the corner falls outside what a packet holds
// (-32768 to 65535), the message naming the sizes and the corner.
Result<Position> PlaceInFrame(const ScreenFrame& frame, const Alignment& alignment,
                              const Margin& margin, uint32_t width, uint32_t height);

// A position read from a packet's 16 bits: values of 32768 and more as the negative ones they
// are taken for on screen.
int32_t ScreenPosition(uint16_t stored);

// A frame of 0s with the width x height picture indices holds drawn at its corner at; what
// falls outside the frame is dropped.
std::vector<uint8_t> DrawInFrame(std::span<const uint8_t> indices, uint32_t width, uint32_t height,
                                 Position at, const ScreenFrame& frame);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PLACEMENT_HPP_
