// The checks every entry point makes before it reads a pixel.
#ifndef XSUB_REDUCE_IMAGE_CHECK_H_
#define XSUB_REDUCE_IMAGE_CHECK_H_

#include <optional>

#include "xsub/reduce.hpp"

namespace xsub::reduce {

// An Error for an image that cannot be read as described; nothing for one that can, including
// one of zero size, which holds no pixel to read.
std::optional<Error> CheckImage(const Image& image);

inline bool IsEmpty(const Image& image) { return image.width == 0 || image.height == 0; }

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_IMAGE_CHECK_H_
