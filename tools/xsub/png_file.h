// Reading and writing PNG images in memory. Reading takes every sample as the file stores it:
// no gamma, no colour management, 16-bit samples cut to their high byte, so that the palette a
// packet gets holds the bytes the image was drawn with.
#ifndef XSUB_TOOLS_XSUB_PNG_FILE_H_
#define XSUB_TOOLS_XSUB_PNG_FILE_H_

#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xsub::tool {

using Rgba = std::array<uint8_t, 4>;

// A decoded image: either paletted (pixels are indices into palette, every one of them within
// it) or not (pixels are RGBA, four bytes each). The palette keeps the file's order.
struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  bool paletted = false;
  // Whether the file can say that a pixel is transparent at all: an alpha channel or a tRNS
  // chunk. Without one, every pixel is opaque.
  bool hasTransparency = false;
  std::vector<Rgba> palette;
  std::vector<uint8_t> pixels;

  Rgba PixelColor(std::size_t index) const {
    if (paletted) {
      assert(pixels[index] < palette.size());
      return palette[pixels[index]];
    }
    const uint8_t* const at = &pixels[index * 4];
    return {at[0], at[1], at[2], at[3]};
  }
};

// Throws ToolError naming `name` when bytes are not a PNG image libpng can read, when a pixel's
// palette index is past the end of the palette, or when the image is larger than maxPixels.
PngImage DecodePng(std::span<const uint8_t> bytes, const std::string& name, uint64_t maxPixels);

// A paletted PNG of width x height indices into palette (at most 256 entries).
std::vector<uint8_t> EncodePalettedPng(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> indices,
                                       std::span<const Rgba> palette);

// An RGBA PNG, four bytes a pixel.
std::vector<uint8_t> EncodeRgbaPng(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_XSUB_PNG_FILE_H_
