/*
 * Builds the exception that carries a failure's kind, message and image size.
 */
#include "png/png_image.h"

namespace xsub::png {

PngError::PngError(Kind kind, const std::string& message, uint32_t width, uint32_t height)
    : std::runtime_error(message), kind_(kind), width_(width), height_(height) {}

}  // namespace xsub::png
