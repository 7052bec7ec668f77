/*
 * Tests an image's description in order, and reports the first rule it breaks with a message that
 * quotes the size. No pixel is read.
 */
#include "image_check.h"

#include <string>

namespace xsub::reduce {

std::optional<Error> CheckImage(const Image& image) {
  const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
  if (image.width < 0 || image.height < 0) {
    return Error{Errc::kNegativeSize, size + " pixels: neither side may be negative"};
  }
  if (image.width > kMaxSide || image.height > kMaxSide) {
    return Error{Errc::kSizeTooLarge, size + " pixels: a packet holds at most 65535 x 65535"};
  }
  // This comes before the pointer and stride tests, so an empty image passes with null pixels and
  // any stride.
  if (IsEmpty(image)) return std::nullopt;
  if (image.rgba == nullptr) {
    return Error{Errc::kMissingPixels, size + " pixels given without pixel data"};
  }
  // Negative widths were turned away above, so the cast cannot wrap. A width of 3 needs 12 bytes:
  // a stride of 12 passes, 11 fails.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  if (image.stride < rowBytes) {
    return Error{Errc::kStrideTooSmall, "a stride of " + std::to_string(image.stride) +
                                            " bytes is less than a row of " + size +
                                            " RGBA pixels (" + std::to_string(rowBytes) + ")"};
  }
  return std::nullopt;
}

}  // namespace xsub::reduce
