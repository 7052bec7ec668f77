#include "cli/color_reduction.h"

#include <cstdio>
#include <vector>

#include "cli/color_mapping.h"
#include "cli/tool_error.h"
#include "xsub/reduce.hpp"

namespace xsub::tool {
namespace {

// Straight-alpha RGBA, four bytes a pixel, with the key colour made transparent.
std::vector<uint8_t> RgbaPixels(const PngImage& image, const std::optional<Color>& key) {
  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  std::vector<uint8_t> rgba(pixelCount * 4, 0);
  for (std::size_t i = 0; i < pixelCount; ++i) {
    const Rgba pixel = image.PixelColor(i);
    if (pixel[3] == 0) continue;
    if (key && pixel[0] == (*key)[0] && pixel[1] == (*key)[1] && pixel[2] == (*key)[2]) continue;
    for (std::size_t channel = 0; channel < 4; ++channel) rgba[i * 4 + channel] = pixel[channel];
  }
  return rgba;
}

struct Census {
  std::size_t colors = 0;             // distinct RGB of the pixels that are not transparent
  std::size_t partlyTransparent = 0;  // pixels of alpha 1 to 254
};

// One bit for each of the 2^24 colours: 2 MiB, however many pixels and colours there are.
Census CountColors(const std::vector<uint8_t>& rgba) {
  Census census;
  std::vector<uint64_t> seen(std::size_t{1} << 18, 0);
  for (std::size_t at = 0; at < rgba.size(); at += 4) {
    if (rgba[at + 3] == 0) continue;
    if (rgba[at + 3] != 255) ++census.partlyTransparent;
    const uint32_t key = uint32_t{rgba[at]} << 16 | uint32_t{rgba[at + 1]} << 8 | rgba[at + 2];
    uint64_t& word = seen[key >> 6];
    const uint64_t bit = uint64_t{1} << (key & 63);
    if ((word & bit) == 0) ++census.colors;
    word |= bit;
  }
  return census;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Note(const std::string& name, const Census& census, const ReductionOptions& options,
                 const reduce::Score& score) {
  std::string what = Plural(census.colors, "colour", "colours");
  if (census.partlyTransparent > 0) {
    what += " and partial alpha (" + Plural(census.partlyTransparent, "pixel", "pixels") + ")";
  }
  std::string quality = "no loss";
  if (score.psnr < reduce::kPerfectPsnr) {
    char text[64];
    std::snprintf(text, sizeof text, "composite PSNR %.1f dB", score.psnr);
    quality = text;
  }
  return name + ": reduced " + what + " to index 0 and " +
         (options.colors ? "the 3 --colors" : std::string("3 colours")) +
         (options.dither ? ", dithered" : "") + "; " + quality;
}

}  // namespace

void ReduceColors(const PngImage& image, const ReductionOptions& options, const std::string& name,
                  IndexedImage& result) {
  const std::vector<uint8_t> rgba = RgbaPixels(image, options.key);
  // DecodePng's callers and the packet's limits keep both sides within 65535.
  const reduce::Image original = {rgba.data(), static_cast<int32_t>(image.width),
                                  static_cast<int32_t>(image.height), std::size_t{image.width} * 4};
  reduce::Options reduceOptions;
  reduceOptions.colors = options.colors;
  reduceOptions.dither = options.dither;
  const reduce::Result<reduce::Reduction> reduction = reduce::Reduce(original, reduceOptions);
  if (!reduction) {
    throw ToolError(name + ": cannot reduce its colours: " + reduction.error().message);
  }
  const reduce::Result<reduce::Score> score =
      reduce::ScoreReduction(original, reduction->indices, reduction->colors);
  if (!score) throw ToolError(name + ": cannot score the reduction: " + score.error().message);
  result.indices = reduction->indices;
  result.colors = reduction->colors;
  result.notes.push_back(Note(name, CountColors(rgba), options, *score));
}

}  // namespace xsub::tool
