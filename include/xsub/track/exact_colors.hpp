// From an image's colours to a packet's indices without loss: index 0 for what is transparent,
// and up to three opaque colours on indices 1 to 3. An image with more colours, or with partly
// transparent pixels, is the colour reducer's.
#ifndef XSUB_TRACK_EXACT_COLORS_HPP_
#define XSUB_TRACK_EXACT_COLORS_HPP_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "xsub.hpp"

namespace xsub::track {

// Straight (un-premultiplied) red, green, blue and alpha.
using RgbaColor = std::array<uint8_t, 4>;

// The pixels of an image as its file holds them: with a palette, one index a pixel into it
// (every index within it); without, four bytes a pixel in RGBA. Rows back to back.
struct ImagePixels {
  uint32_t width = 0;
  uint32_t height = 0;
  bool paletted = false;
  std::span<const RgbaColor> palette;  // in the file's order
  std::span<const uint8_t> pixels;
};

struct ExactColorOptions {
  std::optional<Color> transparent;            // pixels of this colour are index 0 as well
  std::optional<std::array<Color, 3>> colors;  // palette entries 1 to 3 chosen by the caller
  // A paletted image of at most four entries, entry 0 transparent and the others opaque, keeps
  // its indices and entries as they are (its indices are what a viewer's flags pick out); never
  // with a transparent colour or the caller's colours.
  bool keepSmallPalette = true;
};

struct ExactIndices {
  std::vector<uint8_t> indices;   // one byte a pixel, 0 to 3
  std::array<Color, 3> colors{};  // palette entries 1 to 3
};

// Alpha 0, and the transparent colour when one is given, are index 0. A small palette kept (see
// keepSmallPalette) keeps its indices. Otherwise an image whose other pixels are opaque, in at
// most three colours, maps exactly: the colours take indices 1, 2, 3 in the order of a paletted
// image's palette, or else in the order they first appear, and with the caller's colours each
// takes the entry of its own colour (the nearest, where none is equal). Any other image gives
// nothing, having cost at most one pass over its pixels.
std::optional<ExactIndices> MapColorsExactly(const ImagePixels& image,
                                             const ExactColorOptions& options);

}  // namespace xsub::track

#endif  // XSUB_TRACK_EXACT_COLORS_HPP_
