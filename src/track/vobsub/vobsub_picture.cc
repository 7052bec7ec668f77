#include "track/vobsub/vobsub_picture.h"

#include <optional>
#include <utility>

namespace xsub::track {
namespace {

// Packet indices for the unit's four: where index 0 is transparent (or unused), each index
// keeps its number, transparent ones becoming 0; otherwise the opaque colours take 1 to 3 in
// the order of the unit's indices. Nothing when an ink used is partly transparent or the
// opaque ones hold more than three colours.
std::optional<std::array<uint8_t, 4>> SameNumbers(const std::array<bool, 4>& used,
                                                  const VobSubInks& inks,
                                                  std::array<Color, 3>& colors) {
  if (used[0] && inks.alpha[0] != 0) return std::nullopt;
  std::array<uint8_t, 4> mapping{};
  for (std::size_t ink = 1; ink < 4; ++ink) {
    colors[ink - 1] = inks.colors[ink];
    mapping[ink] = used[ink] && inks.alpha[ink] == 0 ? 0 : static_cast<uint8_t>(ink);
  }
  return mapping;
}

std::optional<std::array<uint8_t, 4>> ExactMapping(const std::array<bool, 4>& used,
                                                   const VobSubInks& inks,
                                                   std::array<Color, 3>& colors) {
  for (std::size_t ink = 0; ink < 4; ++ink) {
    if (used[ink] && inks.alpha[ink] != 0 && inks.alpha[ink] != 15) return std::nullopt;
  }
  if (auto same = SameNumbers(used, inks, colors)) return same;
  std::array<uint8_t, 4> mapping{};
  std::size_t colorCount = 0;
  for (std::size_t ink = 0; ink < 4; ++ink) {
    if (!used[ink] || inks.alpha[ink] == 0) continue;
    std::size_t slot = 0;
    while (slot < colorCount && colors[slot] != inks.colors[ink]) ++slot;
    if (slot == colorCount) {
      if (colorCount == 3) return std::nullopt;
      colors[colorCount++] = inks.colors[ink];
    }
    mapping[ink] = static_cast<uint8_t>(slot + 1);
  }
  return mapping;
}

// The unit's indices with its four inks as their palette, for the reducer to count on.
RgbaPicture Paletted(int32_t width, int32_t height, std::vector<uint8_t>&& indices,
                     const VobSubInks& inks) {
  RgbaPicture picture{width, height, {}};
  PalettedPixels paletted{std::move(indices), {}};
  for (std::size_t ink = 0; ink < 4; ++ink) {
    const Color& color = inks.colors[ink];
    // Contrast 0 to 15 onto 0 to 255: 17 a step.
    paletted.palette.push_back(
        {color[0], color[1], color[2], static_cast<uint8_t>(inks.alpha[ink] * 17)});
  }
  picture.paletted = std::move(paletted);
  return picture;
}

}  // namespace

DecodedDiscPicture VobSubPicture(int32_t width, int32_t height, std::vector<uint8_t>&& indices,
                                 const VobSubInks& inks) {
  std::array<bool, 4> used{};
  for (const uint8_t index : indices) used[index] = true;
  DecodedDiscPicture decoded;
  std::array<Color, 3> colors{};
  const std::optional<std::array<uint8_t, 4>> mapping = ExactMapping(used, inks, colors);
  if (!mapping) {
    decoded.rgba = Paletted(width, height, std::move(indices), inks);
    return decoded;
  }
  for (uint8_t& index : indices) index = (*mapping)[index];
  decoded.exact = IndexedPicture{width, height, std::move(indices), colors, {}};
  return decoded;
}

void DrawVobSubRgba(RgbaPicture& picture) {
  if (!picture.rgba.empty() || !picture.paletted) return;
  const PalettedPixels& paletted = *picture.paletted;
  picture.rgba.resize(paletted.indices.size() * 4);
  uint8_t* out = picture.rgba.data();
  for (const uint8_t index : paletted.indices) {
    const std::array<uint8_t, 4>& color = paletted.palette[index];
    *out++ = color[0], *out++ = color[1], *out++ = color[2], *out++ = color[3];
  }
}

}  // namespace xsub::track
