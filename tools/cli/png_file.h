// PNG files as the tool reads and writes them: the shared PNG code, with every failure a
// ToolError that names the file.
#ifndef XSUB_TOOLS_CLI_PNG_FILE_H_
#define XSUB_TOOLS_CLI_PNG_FILE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "png/png_image.h"

namespace xsub::tool {

using png::PngImage;
using png::Rgba;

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

#endif  // XSUB_TOOLS_CLI_PNG_FILE_H_
