#include "xsub/track/exact_colors.hpp"

#include <algorithm>
#include <map>

#include "common/color.h"

namespace xsub::track {
namespace {

uint32_t Key(const Color& color) {
  return uint32_t{color[0]} << 16 | uint32_t{color[1]} << 8 | color[2];
}

Color RgbOf(const RgbaColor& rgba) { return {rgba[0], rgba[1], rgba[2]}; }

RgbaColor PixelColor(const ImagePixels& image, std::size_t index) {
  if (image.paletted) return image.palette[image.pixels[index]];
  const uint8_t* const at = &image.pixels[index * 4];
  return {at[0], at[1], at[2], at[3]};
}

// Which pixels are index 0: alpha 0, and the key colour.
class Transparency {
 public:
  explicit Transparency(std::optional<Color> key) : key_(key) {}
  bool IsTransparent(const RgbaColor& rgba) const {
    if (rgba[3] == 0) return true;
    return key_ && RgbOf(rgba) == *key_;
  }

 private:
  std::optional<Color> key_;
};

struct Usage {
  Color color;
  std::size_t order;  // palette index or first pixel, whichever decides the order
};

bool ByOrder(const Usage& a, const Usage& b) { return a.order < b.order; }

struct Census {
  std::vector<Usage> opaque;  // in order; of an RGBA image, only until it cannot map exactly
  std::size_t partlyTransparent = 0;

  bool MapsExactly() const { return opaque.size() <= 3 && partlyTransparent == 0; }
};

// A palette has at most 256 entries, so this counts them all, merging equal colours.
Census PaletteCensus(const ImagePixels& image, const Transparency& transparency) {
  Census census;
  std::vector<std::size_t> paletteUse(image.palette.size(), 0);
  for (const uint8_t index : image.pixels) ++paletteUse[index];
  std::map<uint32_t, Usage> byColor;
  for (std::size_t index = 0; index < paletteUse.size(); ++index) {
    if (paletteUse[index] == 0) continue;
    const RgbaColor& rgba = image.palette[index];
    if (transparency.IsTransparent(rgba)) continue;
    if (rgba[3] != 255) census.partlyTransparent += paletteUse[index];
    const Color color = RgbOf(rgba);
    byColor.try_emplace(Key(color), Usage{color, index});
  }
  for (const auto& [key, usage] : byColor) census.opaque.push_back(usage);
  std::sort(census.opaque.begin(), census.opaque.end(), ByOrder);
  return census;
}

// A fourth colour or a partly transparent pixel hands the image to the reducer, so the census
// stops at the first of them: an image of millions of colours costs part of a pass here, not a
// colour table.
Census FirstFourColors(const ImagePixels& image, const Transparency& transparency) {
  Census census;
  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  for (std::size_t i = 0; i < pixelCount && census.MapsExactly(); ++i) {
    const RgbaColor rgba = PixelColor(image, i);
    if (transparency.IsTransparent(rgba)) continue;
    if (rgba[3] != 255) ++census.partlyTransparent;
    const Color color = RgbOf(rgba);
    const auto known = std::find_if(census.opaque.begin(), census.opaque.end(),
                                    [&](const Usage& usage) { return usage.color == color; });
    if (known == census.opaque.end()) census.opaque.push_back({color, i});
  }
  return census;
}

// The index of the nearest target, the first of equals; an equal colour is nearest of all.
uint8_t Nearest(const Color& color, const std::vector<Color>& targets) {
  std::size_t best = 0;
  for (std::size_t t = 1; t < targets.size(); ++t) {
    if (common::SquaredDistance(color, targets[t]) <
        common::SquaredDistance(color, targets[best])) {
      best = t;
    }
  }
  return static_cast<uint8_t>(best + 1);
}

bool KeepsItsIndices(const ImagePixels& image, const ExactColorOptions& options) {
  if (!options.keepSmallPalette || options.colors || options.transparent) return false;
  if (!image.paletted || image.palette.empty() || image.palette.size() > 4) return false;
  if (image.palette[0][3] != 0) return false;
  return std::all_of(image.palette.begin() + 1, image.palette.end(),
                     [](const RgbaColor& entry) { return entry[3] == 255; });
}

ExactIndices KeepIndices(const ImagePixels& image) {
  ExactIndices result;
  result.indices.assign(image.pixels.begin(), image.pixels.end());
  for (std::size_t entry = 1; entry < image.palette.size(); ++entry) {
    result.colors[entry - 1] = RgbOf(image.palette[entry]);
  }
  return result;
}

// Each colour of the image (at most three, all opaque) takes an entry of its own.
ExactIndices MapEachColor(const ImagePixels& image, const ExactColorOptions& options,
                          const Transparency& transparency, const Census& census) {
  ExactIndices result;
  std::vector<Color> targets;
  for (const Usage& usage : census.opaque) targets.push_back(usage.color);
  // The caller's colours replace the image's, and each pixel goes to the entry of its own colour.
  if (options.colors) targets.assign(options.colors->begin(), options.colors->end());
  for (std::size_t entry = 0; entry < 3 && entry < targets.size(); ++entry) {
    result.colors[entry] = targets[entry];
  }

  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  result.indices.resize(pixelCount);
  const auto indexOf = [&](const RgbaColor& rgba) -> uint8_t {
    return transparency.IsTransparent(rgba) ? 0 : Nearest(RgbOf(rgba), targets);
  };
  if (image.paletted) {
    std::vector<uint8_t> entryIndex;
    for (const RgbaColor& entry : image.palette) entryIndex.push_back(indexOf(entry));
    for (std::size_t i = 0; i < pixelCount; ++i) result.indices[i] = entryIndex[image.pixels[i]];
  } else {
    for (std::size_t i = 0; i < pixelCount; ++i) result.indices[i] = indexOf(PixelColor(image, i));
  }
  return result;
}

}  // namespace

std::optional<ExactIndices> MapColorsExactly(const ImagePixels& image,
                                             const ExactColorOptions& options) {
  if (KeepsItsIndices(image, options)) return KeepIndices(image);
  const Transparency transparency(options.transparent);
  const Census census =
      image.paletted ? PaletteCensus(image, transparency) : FirstFourColors(image, transparency);
  if (!census.MapsExactly()) return std::nullopt;
  return MapEachColor(image, options, transparency, census);
}

}  // namespace xsub::track
