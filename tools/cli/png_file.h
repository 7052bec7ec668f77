// PNGs in the tool: the shared PNG code's one API (png::DecodePng, png::EncodePalettedPng,
// png::EncodeRgbaPng) under the tool's names, and the one place where its errors become the
// tool's.
#ifndef XSUB_TOOLS_CLI_PNG_FILE_H_
#define XSUB_TOOLS_CLI_PNG_FILE_H_

#include <cstdint>
#include <string>

#include "cli/tool_error.h"
#include "png/png_image.h"

namespace xsub::tool {

using png::DecodePng;
using png::EncodePalettedPng;
using png::EncodeRgbaPng;
using png::PngError;
using png::PngImage;
using png::Rgba;

// What the tool says of a PNG named name that it could not read with a limit of maxPixels: the
// name, then the reason; a size past the limit in the tool's own words.
ToolError PngFailure(const PngError& error, const std::string& name, uint64_t maxPixels);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_PNG_FILE_H_
