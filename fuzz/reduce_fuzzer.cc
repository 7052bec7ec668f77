// The colour reducer on any pixels and any geometry, with and without fixed colours and
// dithering. The pixels are an exact-size block that ends with the last row's last pixel (a
// host owes no padding after it), so a read past what the image holds is caught. Each result
// must keep the contract: one index a pixel, 0 to 3, 0 wherever alpha is 0, without dithering
// one index for all pixels of one value, the same bytes on a second run, the fixed colours
// returned as given, and lost inks that the image holds; and so with the colours of a picture
// before.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz_support.h"
#include "xsub/reduce.hpp"

namespace xsub::fuzz {
namespace {

using reduce::Image;
using reduce::Options;
using reduce::Palette;
using reduce::Reduction;

struct Shape {
  int32_t width;
  int32_t height;
  std::size_t padding;  // bytes after each row but the last
  bool valid;
};

Shape TakeShape(InputReader& input) {
  const uint8_t form = input.TakeFromBack<uint8_t>();
  if ((form & 15) == 15) {  // anything, as a host might pass it by mistake
    const auto width = input.TakeFromBack<int32_t>();
    const auto height = input.TakeFromBack<int32_t>();
    const bool valid = width >= 0 && height >= 0 && width <= 65535 && height <= 65535 &&
                       int64_t{width} * height <= 4096;
    return {valid ? width : width | int32_t{1} << 16, height, 0, false};
  }
  const int32_t width = input.TakeFromBack<uint8_t>() & 63;
  const int32_t height = input.TakeFromBack<uint8_t>() & 31;
  return {width, height, static_cast<std::size_t>(form >> 4), true};
}

void CheckReduction(const Image& image, const Options& options, const Reduction& reduction) {
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  const std::size_t pixels = width * height;
  XSUB_FUZZ_CHECK(reduction.indices.size() == pixels, "%zu indices for %zu pixels",
                  reduction.indices.size(), pixels);
  bool anyShown = false;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t at = y * width + x;
      const uint8_t index = reduction.indices[at];
      const uint8_t alpha = image.rgba[y * image.stride + x * 4 + 3];
      XSUB_FUZZ_CHECK(index <= 3, "index %d at pixel %zu", index, at);
      XSUB_FUZZ_CHECK(alpha != 0 || index == 0, "a transparent pixel shows index %d", index);
      anyShown = anyShown || index != 0;
    }
  }
  XSUB_FUZZ_CHECK(reduction.nothingToShow == !anyShown, "nothingToShow is %d",
                  reduction.nothingToShow);
  if (!options.dither) {
    std::map<uint32_t, uint8_t> indexOf;
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < width; ++x) {
        const uint8_t* pixel = image.rgba + y * image.stride + x * 4;
        const uint32_t key = uint32_t{pixel[0]} << 24 | uint32_t{pixel[1]} << 16 |
                             uint32_t{pixel[2]} << 8 | pixel[3];
        const uint8_t index = reduction.indices[y * width + x];
        const auto [at, fresh] = indexOf.emplace(key, index);
        XSUB_FUZZ_CHECK(fresh || at->second == index, "one value took indices %d and %d",
                        at->second, index);
      }
    }
  }
  for (const reduce::Ink& ink : reduction.inksLost) {
    XSUB_FUZZ_CHECK(ink.index <= 3 && ink.alpha > 0 && ink.pixels > 0 && ink.pixels <= pixels,
                    "a lost ink of index %d, alpha %d, %llu pixels", ink.index, ink.alpha,
                    static_cast<unsigned long long>(ink.pixels));
  }
  if (options.colors) {
    XSUB_FUZZ_CHECK(reduction.colors == *options.colors, "the fixed colours changed");
  }
  const reduce::Result<reduce::Score> score =
      reduce::ScoreReduction(image, reduction.indices, reduction.colors);
  XSUB_FUZZ_CHECK(score.ok(), "the score refused a reduction: %s", score.error().message.c_str());
  XSUB_FUZZ_CHECK(score->psnr >= 0 && score->psnr <= reduce::kPerfectPsnr, "PSNR %f", score->psnr);
  XSUB_FUZZ_CHECK(reduce::PackTwoPerByte(reduction).size() == (pixels + 1) / 2, "packed size");
}

void CheckOneCall(InputReader& input) {
  const Shape shape = TakeShape(input);
  const uint8_t flags = input.TakeFromBack<uint8_t>();
  Options options;
  options.dither = (flags & 1) != 0;
  if ((flags & 2) != 0) {
    Palette fixed;
    for (auto& color : fixed) {
      for (auto& level : color) level = input.TakeFromBack<uint8_t>();
    }
    options.colors = fixed;
  }
  // A host owes every row's pixels and the padding between rows, nothing after the last pixel.
  const std::size_t rowBytes = static_cast<std::size_t>(shape.width) * 4;
  const std::size_t stride = rowBytes + shape.padding;
  const std::size_t size = shape.valid && shape.width > 0 && shape.height > 0
                               ? stride * static_cast<std::size_t>(shape.height - 1) + rowBytes
                               : 0;
  const ExactBlock pixels = Repeat(input.rest(), input.restSize(), size);
  const Image image{size > 0 ? pixels.data() : nullptr, shape.width, shape.height, stride};

  const reduce::Result<Reduction> first = reduce::Reduce(image, options);
  if (!shape.valid) {
    XSUB_FUZZ_CHECK(!first.ok() || shape.width == 0 || shape.height == 0,
                    "a %d x %d image was taken", shape.width, shape.height);
    return;
  }
  XSUB_FUZZ_CHECK(first.ok(), "refused: %s", first.error().message.c_str());
  CheckReduction(image, options, *first);
  const reduce::Result<Reduction> second = reduce::Reduce(image, options);
  XSUB_FUZZ_CHECK(
      second.ok() && second->indices == first->indices && second->colors == first->colors,
      "a second run gave other bytes");

  // The same image after a picture of its own colours, or of colours from the input.
  Palette before = first->colors;
  if ((flags & 4) != 0) {
    for (auto& color : before) {
      for (auto& level : color) level = input.TakeFromBack<uint8_t>();
    }
  }
  const reduce::Result<Reduction> after = reduce::Reduce(image, options, before);
  XSUB_FUZZ_CHECK(after.ok(), "refused after a picture before");
  CheckReduction(image, options, *after);

  // The image alone as a track: its shared colours serve it as fixed ones.
  reduce::SharedPalette shared;
  XSUB_FUZZ_CHECK(shared.Add(image).ok(), "the shared palette refused the image");
  const Options withShared{shared.Build(), options.dither};
  const reduce::Result<Reduction> fromShared = reduce::Reduce(image, withShared);
  XSUB_FUZZ_CHECK(fromShared.ok(), "refused with shared colours");
  CheckReduction(image, withShared, *fromShared);
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  xsub::fuzz::InputReader input(data, size);
  xsub::fuzz::CheckOneCall(input);
  return 0;
}
