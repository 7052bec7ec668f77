#include "cli/png_file.h"

#include "cli/tool_error.h"

namespace xsub::tool {

PngImage DecodePng(std::span<const uint8_t> bytes, const std::string& name, uint64_t maxPixels) {
  try {
    return png::DecodePng(bytes, {.maxPixels = maxPixels});
  } catch (const png::PngError& error) {
    if (error.kind() == png::PngError::Kind::kTooLarge) {
      throw ToolError(name + ": " + std::to_string(error.width()) + " x " +
                      std::to_string(error.height()) + " pixels is more than this tool takes (" +
                      std::to_string(maxPixels) + ")");
    }
    throw ToolError(name + ": " + error.what());
  }
}

std::vector<uint8_t> EncodePalettedPng(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> indices,
                                       std::span<const Rgba> palette) {
  try {
    return png::EncodePalettedPng(width, height, indices, palette);
  } catch (const png::PngError& error) {
    throw ToolError(error.what());
  }
}

std::vector<uint8_t> EncodeRgbaPng(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  try {
    return png::EncodeRgbaPng(width, height, rgba);
  } catch (const png::PngError& error) {
    throw ToolError(error.what());
  }
}

}  // namespace xsub::tool
