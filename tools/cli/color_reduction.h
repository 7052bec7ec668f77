// Images that do not map exactly onto a packet's four indices (more than three opaque colours,
// or partly transparent pixels) go through the colour reducer, which picks what a viewer sees
// as nearest over the backgrounds a subtitle meets.
#ifndef XSUB_TOOLS_CLI_COLOR_REDUCTION_H_
#define XSUB_TOOLS_CLI_COLOR_REDUCTION_H_

#include <array>
#include <optional>
#include <string>

#include "cli/png_file.h"
#include "xsub.hpp"

namespace xsub::tool {

struct IndexedImage;

struct ReductionOptions {
  std::optional<Color> key;                    // pixels of this colour are transparent first
  std::optional<std::array<Color, 3>> colors;  // fixed colours instead of searched ones
  bool dither = false;
};

// Fills result's indices and colours from the reducer, and adds a note that says what was
// reduced and the composite PSNR of the result. Throws ToolError naming `name` when the reducer
// refuses the image.
void ReduceColors(const PngImage& image, const ReductionOptions& options, const std::string& name,
                  IndexedImage& result);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_COLOR_REDUCTION_H_
