// The colour reducer on any picture of palette indices, any palette of up to 256 colours and
// any geometry, with and without fixed colours and dithering. The indices are an exact-size
// block that ends with the last row's last pixel, and the palette one of exactly its entries,
// so a read past either is caught. An index past the palette is refused; otherwise the result
// must be the one the same picture in RGBA gives, byte for byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "xsub/reduce.hpp"

namespace xsub::fuzz {
namespace {

using reduce::IndexedImage;
using reduce::Options;
using reduce::Reduction;
using Entry = std::array<uint8_t, 4>;

void CheckSame(const reduce::Result<Reduction>& indexed, const reduce::Result<Reduction>& drawn) {
  XSUB_FUZZ_CHECK(indexed.ok() && drawn.ok(), "refused: %s",
                  indexed.ok() ? "the RGBA picture" : indexed.error().message.c_str());
  XSUB_FUZZ_CHECK(indexed->indices == drawn->indices, "other indices than the RGBA picture's");
  XSUB_FUZZ_CHECK(indexed->colors == drawn->colors, "other colours than the RGBA picture's");
  XSUB_FUZZ_CHECK(indexed->nothingToShow == drawn->nothingToShow, "nothingToShow differs");
  XSUB_FUZZ_CHECK(indexed->inksLost.size() == drawn->inksLost.size(), "other inks lost");
}

void CheckOneCall(InputReader& input) {
  const int32_t width = input.TakeFromBack<uint8_t>() & 63;
  const int32_t height = input.TakeFromBack<uint8_t>() & 31;
  const std::size_t padding = input.TakeFromBack<uint8_t>() & 7;
  const uint8_t flags = input.TakeFromBack<uint8_t>();
  // 1 to 256 entries, their colours from the input; alpha 0 now and then.
  const std::size_t entries = std::size_t{input.TakeFromBack<uint8_t>()} + 1;
  std::vector<Entry> palette(entries);
  for (Entry& entry : palette) {
    for (uint8_t& level : entry) level = input.TakeFromBack<uint8_t>();
  }
  Options options;
  options.dither = (flags & 1) != 0;
  if ((flags & 2) != 0) {
    reduce::Palette fixed;
    for (auto& color : fixed) {
      for (auto& level : color) level = input.TakeFromBack<uint8_t>();
    }
    options.colors = fixed;
  }
  const ExactBlock exactPalette(reinterpret_cast<const uint8_t*>(palette.data()),
                                palette.size() * sizeof(Entry));
  const std::span<const Entry> paletteView(reinterpret_cast<const Entry*>(exactPalette.data()),
                                           palette.size());
  const std::size_t stride = static_cast<std::size_t>(width) + padding;
  const std::size_t size = width > 0 && height > 0 ? stride * static_cast<std::size_t>(height - 1) +
                                                         static_cast<std::size_t>(width)
                                                   : 0;
  const ExactBlock indices = Repeat(input.rest(), input.restSize(), size);
  const IndexedImage image{size > 0 ? indices.data() : nullptr, width, height, stride, paletteView};

  bool pastPalette = false;
  std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      const uint8_t index = indices.data()[y * stride + x];
      pastPalette = pastPalette || index >= palette.size();
      const Entry color = index < palette.size() ? palette[index] : Entry{};
      for (std::size_t c = 0; c < 4; ++c)
        rgba[(y * static_cast<std::size_t>(width) + x) * 4 + c] = color[c];
    }
  }
  const reduce::Result<Reduction> indexed = reduce::ReduceIndexed(image, options);
  if (pastPalette) {
    XSUB_FUZZ_CHECK(!indexed.ok() && indexed.error().code == reduce::Errc::kIndexPastPalette,
                    "an index past the palette was taken");
    return;
  }
  const reduce::Image drawn{rgba.empty() ? nullptr : rgba.data(), width, height,
                            static_cast<std::size_t>(width) * 4};
  CheckSame(indexed, reduce::Reduce(drawn, options));
  const reduce::Palette before = indexed->colors;
  CheckSame(reduce::ReduceIndexed(image, options, before), reduce::Reduce(drawn, options, before));
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  xsub::fuzz::InputReader input(data, size);
  xsub::fuzz::CheckOneCall(input);
  return 0;
}
