#include "cli/png_file.h"

namespace xsub::tool {

ToolError PngFailure(const PngError& error, const std::string& name, uint64_t maxPixels) {
  if (error.kind() == PngError::Kind::kTooLarge) {
    return ToolError(name + ": " + std::to_string(error.width()) + " x " +
                     std::to_string(error.height()) + " pixels is more than this tool takes (" +
                     std::to_string(maxPixels) + ")");
  }
  return ToolError(name + ": " + error.what());
}

}  // namespace xsub::tool
