#include "cli/backdrop.h"

#include "cli/tool_error.h"
#include "common/color.h"

namespace xsub::tool {
namespace {

// Squares large enough to tell from the strokes of a letter, in greys that neither white nor
// black text blends into.
constexpr uint32_t kSquareSize = 8;
constexpr Color kLightSquare = {0x99, 0x99, 0x99};
constexpr Color kDarkSquare = {0x66, 0x66, 0x66};
constexpr Color kGrey = {0x80, 0x80, 0x80};

}  // namespace

std::optional<Backdrop> ParseBackdrop(const std::string& text) {
  if (text == "none") return std::nullopt;
  if (text == "checker") return Backdrop{true, {}};
  if (text == "grey" || text == "gray") return Backdrop{false, kGrey};
  const std::optional<Color> color = common::ParseRrggbb(text);
  if (!color) {
    throw UsageError("--backdrop '" + text + "': expected checker, grey, none or a colour RRGGBB");
  }
  return Backdrop{false, *color};
}

std::vector<uint8_t> PaintOnBackdrop(const IndexedImage& picture,
                                     const std::array<Color, 4>& palette,
                                     const Backdrop& backdrop) {
  std::vector<uint8_t> rgba(std::size_t{picture.width} * picture.height * 4);
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      const std::size_t pixel = std::size_t{y} * picture.width + x;
      const uint8_t index = picture.indices[pixel];
      const bool lightSquare = (x / kSquareSize + y / kSquareSize) % 2 == 0;
      const Color& color = index != 0          ? palette[index]
                           : !backdrop.checker ? backdrop.color
                           : lightSquare       ? kLightSquare
                                               : kDarkSquare;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        rgba[pixel * 4 + channel] = color[channel];
      }
      rgba[pixel * 4 + 3] = 0xFF;
    }
  }
  return rgba;
}

}  // namespace xsub::tool
