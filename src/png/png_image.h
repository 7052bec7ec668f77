// PNG images in memory. Reading takes every sample as the file stores it: no gamma, no colour
// management, 16-bit samples cut to their high byte, so that the colours a caller gets are the
// bytes the image was drawn with. A paletted file stays paletted, with its palette.
#ifndef XSUB_PNG_PNG_IMAGE_H_
#define XSUB_PNG_PNG_IMAGE_H_

#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace xsub::png {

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

// Why an image was not read or written. what() says it without naming the file: each caller
// names it in its own way, and words a refused size in its own terms from width() and height().
class PngError : public std::runtime_error {
 public:
  enum class Kind {
    kNotPng,            // the bytes do not start with the PNG signature
    kUnreadable,        // libpng stopped on them; what() gives its reason
    kTooLarge,          // larger than the caller's limits
    kIndexPastPalette,  // a pixel's palette index has no colour
    kCannotEncode,      // libpng would not write the image
  };

  PngError(Kind kind, const std::string& message, uint32_t width = 0, uint32_t height = 0);
  Kind kind() const noexcept { return kind_; }
  // The size the file's header gives, where the error is about it.
  uint32_t width() const noexcept { return width_; }
  uint32_t height() const noexcept { return height_; }

 private:
  Kind kind_;
  uint32_t width_;
  uint32_t height_;
};

// Checked against the header, before any pixel is read or any memory is taken for them.
struct PngLimits {
  uint64_t maxPixels = 0;
  uint32_t maxSide = std::numeric_limits<uint32_t>::max();
};

// Throws PngError when bytes are not a PNG image libpng can read, when the image exceeds
// limits, or when a pixel's palette index is past the end of the palette.
PngImage DecodePng(std::span<const uint8_t> bytes, const PngLimits& limits);

// A paletted PNG of width x height indices into palette (at most 256 entries). Throws PngError.
std::vector<uint8_t> EncodePalettedPng(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> indices,
                                       std::span<const Rgba> palette);

// An RGBA PNG, four bytes a pixel. Throws PngError.
std::vector<uint8_t> EncodeRgbaPng(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);

}  // namespace xsub::png

#endif  // XSUB_PNG_PNG_IMAGE_H_
