#include "cli/color_mapping.h"

#include <algorithm>
#include <map>

#include "cli/arguments.h"
#include "cli/color_reduction.h"
#include "cli/tool_error.h"
#include "common/color.h"

namespace xsub::tool {
namespace {

constexpr uint32_t kMaxPacketHeight = 0xFFFF;

uint32_t Key(const Color& color) {
  return uint32_t{color[0]} << 16 | uint32_t{color[1]} << 8 | color[2];
}

Color RgbOf(const Rgba& rgba) { return {rgba[0], rgba[1], rgba[2]}; }

// Which pixels are index 0: alpha 0, and the key colour.
class Transparency {
 public:
  explicit Transparency(std::optional<Color> key) : key_(key) {}
  bool IsTransparent(const Rgba& rgba) const {
    if (rgba[3] == 0) return true;
    return key_ && RgbOf(rgba) == *key_;
  }

 private:
  std::optional<Color> key_;
};

// The colour --transparent names, if any, with a note on what "auto" found.
std::optional<Color> KeyColor(const PngImage& image, const MappingOptions& options,
                              const std::string& name, std::vector<std::string>& notes) {
  if (!options.transparent) return std::nullopt;
  if (!options.transparent->fromCorners) return options.transparent->color;
  if (image.width == 0 || image.height == 0) return std::nullopt;
  const std::size_t width = image.width;
  const std::size_t last = width * image.height - 1;
  // Clockwise from the top left, as the message lists them.
  const Rgba corners[4] = {image.PixelColor(0), image.PixelColor(width - 1), image.PixelColor(last),
                           image.PixelColor(last - (width - 1))};
  const auto sameAsFirst = [&](const Rgba& corner) {
    const bool bothClear = corner[3] == 0 && corners[0][3] == 0;
    return bothClear || corner == corners[0];
  };
  if (!std::all_of(std::begin(corners), std::end(corners), sameAsFirst)) {
    std::string listed;
    for (const Rgba& corner : corners) {
      listed += (listed.empty() ? "" : ", ") +
                (corner[3] == 0 ? std::string("transparent") : ColorHex(RgbOf(corner)));
    }
    throw ToolError(name + ": --transparent auto: the four corners differ (" + listed +
                    " clockwise from the top left); name the background, e.g. --transparent " +
                    ColorHex(RgbOf(corners[0])));
  }
  if (corners[0][3] == 0) {
    notes.push_back(name + ": --transparent auto: the corners are transparent already");
    return std::nullopt;
  }
  notes.push_back(name + ": --transparent auto: the corners' colour " +
                  ColorHex(RgbOf(corners[0])) + " is transparent");
  return RgbOf(corners[0]);
}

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
Census PaletteCensus(const PngImage& image, const Transparency& transparency) {
  Census census;
  std::vector<std::size_t> paletteUse(image.palette.size(), 0);
  for (const uint8_t index : image.pixels) ++paletteUse[index];
  std::map<uint32_t, Usage> byColor;
  for (std::size_t index = 0; index < paletteUse.size(); ++index) {
    if (paletteUse[index] == 0) continue;
    const Rgba& rgba = image.palette[index];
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
Census FirstFourColors(const PngImage& image, const Transparency& transparency) {
  Census census;
  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  for (std::size_t i = 0; i < pixelCount && census.MapsExactly(); ++i) {
    const Rgba rgba = image.PixelColor(i);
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

// The tool's own decoded pictures and other small palettes carry the indices the user set flags
// and --show by; renumbering or merging entries would change what those pick out.
bool KeepsItsIndices(const PngImage& image, const MappingOptions& options) {
  if (!image.paletted || image.palette.size() > 4) return false;
  if (options.quantize || options.colors || options.transparent) return false;
  if (image.palette[0][3] != 0) return false;
  return std::all_of(image.palette.begin() + 1, image.palette.end(),
                     [](const Rgba& entry) { return entry[3] == 255; });
}

void MapKeepingIndices(const PngImage& image, IndexedImage& result) {
  result.indices = image.pixels;
  for (std::size_t entry = 1; entry < image.palette.size(); ++entry) {
    result.colors[entry - 1] = RgbOf(image.palette[entry]);
  }
}

// Each colour of the image (at most three, all opaque) takes an entry of its own.
void MapExactly(const PngImage& image, const MappingOptions& options,
                const Transparency& transparency, const Census& census, IndexedImage& result) {
  std::vector<Color> targets;
  for (const Usage& usage : census.opaque) targets.push_back(usage.color);
  // The user's colours replace the image's, and each pixel goes to the entry of its own colour.
  if (options.colors) targets.assign(options.colors->begin(), options.colors->end());
  for (std::size_t entry = 0; entry < 3 && entry < targets.size(); ++entry) {
    result.colors[entry] = targets[entry];
  }

  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  result.indices.resize(pixelCount);
  const auto indexOf = [&](const Rgba& rgba) -> uint8_t {
    return transparency.IsTransparent(rgba) ? 0 : Nearest(RgbOf(rgba), targets);
  };
  if (image.paletted) {
    std::vector<uint8_t> entryIndex;
    for (const Rgba& entry : image.palette) entryIndex.push_back(indexOf(entry));
    for (std::size_t i = 0; i < pixelCount; ++i) result.indices[i] = entryIndex[image.pixels[i]];
  } else {
    for (std::size_t i = 0; i < pixelCount; ++i) result.indices[i] = indexOf(image.PixelColor(i));
  }
}

// Dithering spreads a reduction's error; an exact mapping has none to spread.
void NoteDitherUnused(const MappingOptions& options, const std::string& name,
                      IndexedImage& result) {
  if (!options.dither) return;
  result.notes.push_back(name +
                         ": --dither has nothing to do, since the image maps exactly (at most 3 "
                         "opaque colours, no partial alpha); --quantize reduces it anyway");
}

}  // namespace

TransparentColor ParseTransparentColor(const std::string& text) {
  if (text == "auto") return {true, {}};
  const std::optional<Color> color = common::ParseRrggbb(text);
  if (!color) {
    throw ToolError("--transparent '" + text +
                    "': expected a colour RRGGBB, e.g. 00FF00, or auto for the corners' colour");
  }
  return {false, *color};
}

IndexedImage MapToIndices(const PngImage& image, const MappingOptions& options,
                          const std::string& name) {
  IndexedImage result;
  result.width = image.width;
  result.height = image.height;
  if (!image.hasTransparency && !options.transparent) {
    result.notes.push_back(name +
                           " has no alpha channel, so the packet shows its background as an "
                           "opaque box; --transparent COLOR, or auto for the corners' colour, "
                           "makes one colour transparent");
  }
  const std::optional<Color> key = KeyColor(image, options, name, result.notes);
  if (KeepsItsIndices(image, options)) {
    MapKeepingIndices(image, result);
    NoteDitherUnused(options, name, result);
    return result;
  }
  const Transparency transparency(key);
  if (!options.quantize) {
    const Census census =
        image.paletted ? PaletteCensus(image, transparency) : FirstFourColors(image, transparency);
    if (census.MapsExactly()) {
      MapExactly(image, options, transparency, census, result);
      NoteDitherUnused(options, name, result);
      return result;
    }
  }
  ReduceColors(image, {key, options.colors, options.dither}, name, result);
  return result;
}

void EvenOutTheHeight(IndexedImage& result, const std::string& name) {
  if (result.height % 2 == 0) return;
  if (result.height >= kMaxPacketHeight) {
    throw ToolError(name + ": " + std::to_string(result.width) + " x " +
                    std::to_string(result.height) +
                    " pixels, but a packet codes lines in pairs and holds at most 65534 of them; "
                    "crop the image by a line");
  }
  result.notes.push_back(name + " is " + std::to_string(result.height) +
                         " lines high; added a transparent line, since a packet drops the last "
                         "line of an odd height");
  result.height =
      static_cast<uint32_t>(PadToEvenHeight(result.indices, result.width, result.height));
}

}  // namespace xsub::tool
