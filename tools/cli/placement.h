// Where a picture goes on screen: cut to what it draws, placed in a frame, and a packet's
// bitmap drawn back at its place. Pure functions on palette indices (0 is transparent).
#ifndef XSUB_TOOLS_CLI_PLACEMENT_H_
#define XSUB_TOOLS_CLI_PLACEMENT_H_

#include <cstdint>

#include "cli/color_mapping.h"

namespace xsub::tool {

// A position on screen, as a packet holds it: -32768 to 65535.
struct Position {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct FrameSize {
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
CropBox FindDrawnBox(const IndexedImage& picture);
// The pixels of box, which lies inside picture, with the picture's colours.
IndexedImage Cut(IndexedImage picture, const CropBox& box);

// The top-left corner of a width x height picture aligned in frame, margin away from the sides
// it is aligned to; a centred picture that cannot be centred exactly sits a pixel left or up.
// Throws ToolError when the corner falls outside what a packet holds (-32768 to 65535).
Position PlaceInFrame(const FrameSize& frame, const Alignment& alignment, const Margin& margin,
                      uint32_t width, uint32_t height);

// A position read from a packet's 16 bits: values of 32768 and more as the negative ones they
// are taken for on screen.
int32_t ScreenPosition(uint16_t stored);

// A frame of 0s with picture drawn at its corner at; what falls outside the frame is dropped.
// The colours are the picture's.
IndexedImage DrawInFrame(const IndexedImage& picture, Position at, const FrameSize& frame);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_PLACEMENT_H_
