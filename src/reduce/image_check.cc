#include "reduce/image_check.h"

#include <string>

namespace xsub::reduce {

namespace {

std::string SizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::optional<Error> CheckSize(int32_t width, int32_t height) {
  const std::string size = SizeText(width, height);
  if (width < 0 || height < 0) {
    return Error{Errc::kNegativeSize, size + " pixels: neither side may be negative"};
  }
  if (width > kMaxSide || height > kMaxSide) {
    return Error{Errc::kSizeTooLarge, size + " pixels: a packet holds at most 65535 x 65535"};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Error> CheckImage(const IndexedImage& image) {
  if (std::optional<Error> error = CheckSize(image.width, image.height)) return error;
  if (IsEmpty(image)) return std::nullopt;
  const std::string size = SizeText(image.width, image.height);
  if (image.indices == nullptr) {
    return Error{Errc::kMissingPixels, size + " pixels given without indices"};
  }
  if (image.stride < static_cast<std::size_t>(image.width)) {
    return Error{Errc::kStrideTooSmall, "a stride of " + std::to_string(image.stride) +
                                            " bytes is less than a row of " + size + " indices (" +
                                            std::to_string(image.width) + ")"};
  }
  return std::nullopt;
}

std::optional<Error> CheckImage(const Image& image) {
  if (std::optional<Error> error = CheckSize(image.width, image.height)) return error;
  if (IsEmpty(image)) return std::nullopt;
  const std::string size = SizeText(image.width, image.height);
  if (image.rgba == nullptr) {
    return Error{Errc::kMissingPixels, size + " pixels given without pixel data"};
  }
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  if (image.stride < rowBytes) {
    return Error{Errc::kStrideTooSmall, "a stride of " + std::to_string(image.stride) +
                                            " bytes is less than a row of " + size +
                                            " RGBA pixels (" + std::to_string(rowBytes) + ")"};
  }
  return std::nullopt;
}

}  // namespace xsub::reduce
