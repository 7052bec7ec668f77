// Composition of layers and pictures by every build this CPU runs: any frame up to 96 x 96, up
// to four coverage layers or pictures of any place, size, stride and colour. Each layer's mask
// and each picture's pixels are an exact-size block, so a read past one is caught; every build
// must give the plain build's picture, byte for byte, at the same place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz_support.h"
#include "track/picture/rgba_canvas.h"

namespace xsub::fuzz {
namespace {

using track::AlphaLayer;
using track::CanvasBuild;
using track::PlacedPicture;

bool SamePlaced(const PlacedPicture& a, const PlacedPicture& b) {
  return a.left == b.left && a.top == b.top && a.picture.width == b.picture.width &&
         a.picture.height == b.picture.height && a.picture.rgba == b.picture.rgba;
}

void CheckLayers(InputReader& input) {
  const int32_t frameWidth = input.TakeFromBack<uint8_t>() % 96 + 1;
  const int32_t frameHeight = input.TakeFromBack<uint8_t>() % 96 + 1;
  const std::size_t count = input.TakeFromBack<uint8_t>() % 4 + 1;
  std::vector<ExactBlock> masks;
  std::vector<AlphaLayer> layers;
  for (std::size_t i = 0; i < count; ++i) {
    AlphaLayer layer;
    layer.left = input.TakeFromBack<int8_t>() + 16;
    layer.top = input.TakeFromBack<int8_t>() + 16;
    layer.width = input.TakeFromBack<uint8_t>() % 64;
    layer.height = input.TakeFromBack<uint8_t>() % 64;
    layer.stride = layer.width + input.TakeFromBack<uint8_t>() % 8;
    layer.color = input.TakeFromBack<uint32_t>();
    const std::size_t size =
        layer.width == 0 || layer.height == 0
            ? 0
            : static_cast<std::size_t>(layer.stride) * static_cast<std::size_t>(layer.height - 1) +
                  static_cast<std::size_t>(layer.width);
    masks.push_back(Repeat(input.rest(), input.restSize(), size));
    layers.push_back(layer);
  }
  for (std::size_t i = 0; i < count; ++i) layers[i].alpha = masks[i].data();
  const std::optional<PlacedPicture> plain =
      track::ComposeLayers(CanvasBuild::kPlain, layers, frameWidth, frameHeight);
  for (const cpu::Build<CanvasBuild>& build : track::kCanvasBuilds) {
    if (!build.runs()) continue;
    const std::optional<PlacedPicture> made =
        track::ComposeLayers(build.entry, layers, frameWidth, frameHeight);
    XSUB_FUZZ_CHECK(made.has_value() == plain.has_value(), "build %s: another emptiness",
                    build.name);
    if (made) XSUB_FUZZ_CHECK(SamePlaced(*made, *plain), "build %s: other layers", build.name);
  }
}

void CheckPictures(InputReader& input) {
  const std::size_t count = input.TakeFromBack<uint8_t>() % 4 + 1;
  std::vector<track::RgbaPicture> pictures(count);
  std::vector<track::PictureView> views;
  for (track::RgbaPicture& picture : pictures) {
    track::PictureView view;
    view.left = input.TakeFromBack<int8_t>();
    view.top = input.TakeFromBack<int8_t>();
    picture.width = input.TakeFromBack<uint8_t>() % 48 + 1;
    picture.height = input.TakeFromBack<uint8_t>() % 48 + 1;
    const ExactBlock pixels = Repeat(
        input.rest(), input.restSize(),
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    picture.rgba.assign(pixels.data(), pixels.data() + pixels.size());
    view.picture = &picture;
    views.push_back(view);
  }
  const PlacedPicture plain = track::ComposePictures(CanvasBuild::kPlain, views);
  for (const cpu::Build<CanvasBuild>& build : track::kCanvasBuilds) {
    if (!build.runs()) continue;
    XSUB_FUZZ_CHECK(SamePlaced(track::ComposePictures(build.entry, views), plain),
                    "build %s: other pictures", build.name);
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  xsub::fuzz::InputReader input(data, size);
  if (input.TakeFromBack<uint8_t>() % 2 == 0) {
    xsub::fuzz::CheckLayers(input);
  } else {
    xsub::fuzz::CheckPictures(input);
  }
  return 0;
}
