// From an image's colours to palette indices: transparent is index 0, up to three opaque colours
// take indices 1 to 3.
#ifndef XSUB_TOOLS_XSUB_COLOR_MAPPING_H_
#define XSUB_TOOLS_XSUB_COLOR_MAPPING_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xsub.hpp"
#include "xsub/png_file.h"

namespace xsub::tool {

struct MappingOptions {
  bool quantize = false;
  std::optional<std::array<Color, 3>> colors;  // palette entries 1 to 3 chosen by the user
};

struct IndexedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> indices;   // one byte a pixel, 0 to 3
  std::array<Color, 3> colors{};  // palette entries 1 to 3
};

// Without quantize, every pixel is fully transparent or fully opaque and there are at most three
// opaque colours; they take indices 1, 2, 3 in the order of a paletted image's palette, or else
// in the order they first appear. With quantize, alpha below 128 is transparent and each opaque
// pixel takes the nearest of the user's colours, or else of the three most used colours.
// Throws ToolError naming `name` when the image does not fit.
IndexedImage MapToIndices(const PngImage& image, const MappingOptions& options,
                          const std::string& name);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_XSUB_COLOR_MAPPING_H_
