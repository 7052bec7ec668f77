#include "cli/color_mapping.h"

#include <algorithm>
#include <utility>

#include "cli/arguments.h"
#include "cli/color_reduction.h"
#include "cli/tool_error.h"
#include "common/color.h"
#include "xsub/track/exact_colors.hpp"

namespace xsub::tool {
namespace {

constexpr uint32_t kMaxPacketHeight = 0xFFFF;

Color RgbOf(const Rgba& rgba) { return {rgba[0], rgba[1], rgba[2]}; }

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
  if (!options.quantize) {
    const track::ImagePixels pixels = {image.width, image.height, image.paletted, image.palette,
                                       image.pixels};
    // A paletted image keeps its indices only as it is, without colours or a transparent one.
    std::optional<track::ExactIndices> exact =
        track::MapColorsExactly(pixels, {key, options.colors, !options.transparent});
    if (exact) {
      result.indices = std::move(exact->indices);
      result.colors = exact->colors;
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
