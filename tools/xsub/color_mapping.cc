#include "xsub/color_mapping.h"

#include <algorithm>
#include <map>

#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

uint32_t Key(const Color& color) {
  return uint32_t{color[0]} << 16 | uint32_t{color[1]} << 8 | color[2];
}

struct Usage {
  Color color;
  std::size_t order;  // palette index or first pixel, whichever decides the order
  std::size_t count = 0;
};

struct Census {
  std::vector<Usage> opaque;  // in order
  bool transparent = false;
  std::size_t partlyTransparent = 0;
};

// Alpha 0 is transparent. Partial alpha counts as opaque only when quantizing.
Census TakeCensus(const PngImage& image, bool quantize) {
  Census census;
  std::map<uint32_t, Usage> byColor;
  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  std::vector<std::size_t> paletteUse(image.palette.size(), 0);
  for (std::size_t i = 0; i < pixelCount; ++i) {
    if (image.paletted) {
      ++paletteUse[image.pixels[i]];
      continue;
    }
    const Rgba rgba = image.PixelColor(i);
    const uint8_t alpha = rgba[3];
    if (alpha != 0 && alpha != 255) ++census.partlyTransparent;
    if (alpha == 0 || (quantize && alpha < 128)) {
      census.transparent = true;
      continue;
    }
    const Color color = {rgba[0], rgba[1], rgba[2]};
    auto [entry, inserted] = byColor.try_emplace(Key(color), Usage{color, i});
    ++entry->second.count;
  }
  for (std::size_t index = 0; index < paletteUse.size(); ++index) {
    if (paletteUse[index] == 0) continue;
    const Rgba& rgba = image.palette[index];
    if (rgba[3] != 0 && rgba[3] != 255) census.partlyTransparent += paletteUse[index];
    if (rgba[3] == 0 || (quantize && rgba[3] < 128)) {
      census.transparent = true;
      continue;
    }
    const Color color = {rgba[0], rgba[1], rgba[2]};
    auto [entry, inserted] = byColor.try_emplace(Key(color), Usage{color, index});
    entry->second.count += paletteUse[index];
  }
  for (const auto& [key, usage] : byColor) census.opaque.push_back(usage);
  std::sort(census.opaque.begin(), census.opaque.end(),
            [](const Usage& a, const Usage& b) { return a.order < b.order; });
  return census;
}

int Distance(const Color& a, const Color& b) {
  int sum = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const int difference = int{a[i]} - int{b[i]};
    sum += difference * difference;
  }
  return sum;
}

// The three most used colours, kept in their order; fewer when the image has fewer.
std::vector<Color> MostUsed(std::vector<Usage> opaque) {
  std::stable_sort(opaque.begin(), opaque.end(),
                   [](const Usage& a, const Usage& b) { return a.count > b.count; });
  if (opaque.size() > 3) opaque.resize(3);
  std::sort(opaque.begin(), opaque.end(),
            [](const Usage& a, const Usage& b) { return a.order < b.order; });
  std::vector<Color> colors;
  for (const Usage& usage : opaque) colors.push_back(usage.color);
  return colors;
}

}  // namespace

IndexedImage MapToIndices(const PngImage& image, const MappingOptions& options,
                          const std::string& name) {
  const Census census = TakeCensus(image, options.quantize);
  if (!options.quantize && census.partlyTransparent > 0) {
    const bool one = census.partlyTransparent == 1;
    throw ToolError(name + ": " + std::to_string(census.partlyTransparent) +
                    (one ? " pixel is" : " pixels are") +
                    " partly transparent, but a packet's pixels are either transparent or "
                    "opaque; --quantize maps them to the nearest");
  }
  const std::size_t distinct = census.opaque.size() + (census.transparent ? 1 : 0);
  if (!options.quantize && census.opaque.size() > 3) {
    throw ToolError(name + ": " + std::to_string(distinct) + " distinct colours (" +
                    std::to_string(census.opaque.size()) +
                    " opaque), but a packet holds at most 4: transparent and 3 opaque; "
                    "--quantize maps them to the nearest");
  }

  IndexedImage result;
  result.width = image.width;
  result.height = image.height;
  // The colours pixels are matched against: exact in the first case, nearest with --quantize.
  std::vector<Color> targets;
  if (options.quantize) {
    targets = options.colors ? std::vector<Color>(options.colors->begin(), options.colors->end())
                             : MostUsed(census.opaque);
  } else {
    for (const Usage& usage : census.opaque) targets.push_back(usage.color);
  }
  for (std::size_t entry = 0; entry < 3; ++entry) {
    if (options.colors) {
      result.colors[entry] = (*options.colors)[entry];
    } else if (entry < targets.size()) {
      result.colors[entry] = targets[entry];
    }
  }

  std::map<uint32_t, uint8_t> indexOf;  // opaque colour to its index, as matched
  const auto match = [&](const Color& color) -> uint8_t {
    const auto known = indexOf.find(Key(color));
    if (known != indexOf.end()) return known->second;
    std::size_t best = 0;
    for (std::size_t t = 1; t < targets.size(); ++t) {
      if (Distance(color, targets[t]) < Distance(color, targets[best])) best = t;
    }
    const auto index = static_cast<uint8_t>(best + 1);
    indexOf.emplace(Key(color), index);
    return index;
  };
  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  result.indices.resize(pixelCount);
  for (std::size_t i = 0; i < pixelCount; ++i) {
    const Rgba rgba = image.PixelColor(i);
    const bool transparent = rgba[3] == 0 || (options.quantize && rgba[3] < 128);
    result.indices[i] = transparent ? 0 : match({rgba[0], rgba[1], rgba[2]});
  }
  return result;
}

}  // namespace xsub::tool
