// From an image's colours to palette indices: transparent is index 0, up to three opaque colours
// take indices 1 to 3.
#ifndef XSUB_TOOLS_CLI_COLOR_MAPPING_H_
#define XSUB_TOOLS_CLI_COLOR_MAPPING_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/png_file.h"
#include "xsub.hpp"

namespace xsub::tool {

// A colour whose pixels become index 0, for images drawn on a solid background.
struct TransparentColor {
  bool fromCorners = false;  // the colour of the image's four corners, when they agree
  Color color{};             // otherwise this one
};

// "auto", or "RRGGBB" with an optional leading '#'. Throws ToolError naming --transparent.
TransparentColor ParseTransparentColor(const std::string& text);

struct MappingOptions {
  bool quantize = false;                       // reduce even an image that maps exactly
  std::optional<std::array<Color, 3>> colors;  // palette entries 1 to 3 chosen by the user
  std::optional<TransparentColor> transparent;
  bool dither = false;  // in a reduction; noted as unused when the image maps exactly
};

struct IndexedImage {
  uint32_t width = 0;
  uint32_t height = 0;             // even once EvenOutTheHeight has run
  std::vector<uint8_t> indices;    // one byte a pixel, 0 to 3
  std::array<Color, 3> colors{};   // palette entries 1 to 3
  std::vector<std::string> notes;  // what the user should know about the result, one line each
};

// An image that maps exactly (track::MapColorsExactly, which keeps a small palette as it is only
// without colours or a transparent colour given) keeps its colours. Any other image, and every
// image with quantize, goes through the colour reducer (with the user's colours as its fixed
// colours), with a note on what it reduced. Throws ToolError naming `name` when the image cannot
// be mapped.
IndexedImage MapToIndices(const PngImage& image, const MappingOptions& options,
                          const std::string& name);

// A packet codes lines in pairs, one in each field, and drops an odd last line: an odd height
// gets a transparent line added, with a note. Throws ToolError naming `name` when the image is
// too tall for that.
void EvenOutTheHeight(IndexedImage& image, const std::string& name);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_COLOR_MAPPING_H_
