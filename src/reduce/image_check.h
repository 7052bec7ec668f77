// The checks every entry point makes before it reads a pixel.
#ifndef XSUB_REDUCE_IMAGE_CHECK_H_
#define XSUB_REDUCE_IMAGE_CHECK_H_

#include <cstddef>
#include <optional>

#include "xsub/reduce.hpp"

namespace xsub::reduce {

// An Error for an image that cannot be read as described; nothing for one that can, including
// one of zero size, which holds no pixel to read.
std::optional<Error> CheckImage(const Image& image);

std::optional<Error> CheckImage(const IndexedImage& image);

inline bool IsEmpty(const Image& image) { return image.width == 0 || image.height == 0; }

inline bool IsEmpty(const IndexedImage& image) { return image.width == 0 || image.height == 0; }

// width * height of an image that passed CheckImage.
template <typename AnyImage>
std::size_t PixelCount(const AnyImage& image) {
  return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_IMAGE_CHECK_H_
