#include "reduce_baselines.h"

#include <libimagequant.h>

#include <algorithm>
#include <map>
#include <vector>

namespace xsub::bench {
namespace {

using reduce::Color;
using reduce::Image;
using reduce::Reduction;

// Packs the three colour bytes into a map key: {16, 32, 48} becomes 0x102030. Alpha is left out,
// so pixels that differ only in alpha share a key.
uint32_t KeyOf(const uint8_t* pixel) {
  return uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
}

// Squared distance over the three channels, at most 3 * 255 * 255 = 195075. It is only compared,
// so no root is taken.
int Distance(const Color& a, const Color& b) {
  int sum = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const int difference = int{a[i]} - int{b[i]};
    sum += difference * difference;
  }
  return sum;
}

// The stride is in bytes and may exceed width * 4, so rows can carry padding.
const uint8_t* PixelAt(const Image& image, std::size_t x, std::size_t y) {
  return image.rgba + y * image.stride + x * 4;
}

Reduction EmptyReduction(const Image& image) {
  Reduction reduction;
  reduction.width = image.width;
  reduction.height = image.height;
  reduction.indices.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  return reduction;
}

// Call this once the indices are final. A picture with no pixels also counts as nothing to show.
void NoteShown(Reduction& reduction) {
  reduction.nothingToShow = std::all_of(reduction.indices.begin(), reduction.indices.end(),
                                        [](uint8_t index) { return index == 0; });
}

}  // namespace

Reduction ThresholdAndMostUsed(const Image& image) {
  Reduction reduction = EmptyReduction(image);
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  struct Usage {
    Color color;
    std::size_t firstPixel;
    std::size_t count = 0;
  };
  std::map<uint32_t, Usage> byColor;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const uint8_t* const pixel = PixelAt(image, x, y);
      if (pixel[3] < 128) continue;
      // An entry that exists is left as it is, so firstPixel stays at the colour's first
      // appearance in row order.
      auto [entry, inserted] =
          byColor.try_emplace(KeyOf(pixel), Usage{{pixel[0], pixel[1], pixel[2]}, y * width + x});
      ++entry->second.count;
    }
  }
  std::vector<Usage> used;
  for (const auto& [key, usage] : byColor) used.push_back(usage);
  std::sort(used.begin(), used.end(),
            [](const Usage& a, const Usage& b) { return a.firstPixel < b.firstPixel; });
  // Stability matters here: colours used equally often stay in order of appearance, which settles
  // who makes the cut. With A used 5 times, B 9, C 7 and D 2, the order becomes B, C, A, D; D is
  // dropped, and the next sort restores A, B, C as indices 1, 2, 3.
  std::stable_sort(used.begin(), used.end(),
                   [](const Usage& a, const Usage& b) { return a.count > b.count; });
  if (used.size() > 3) used.resize(3);
  std::sort(used.begin(), used.end(),
            [](const Usage& a, const Usage& b) { return a.firstPixel < b.firstPixel; });
  for (std::size_t entry = 0; entry < used.size(); ++entry) {
    reduction.colors[entry] = used[entry].color;
  }
  // Remembers the answer for each distinct colour, so the distances are worked out once per colour
  // and not per pixel.
  std::map<uint32_t, uint8_t> indexOf;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const uint8_t* const pixel = PixelAt(image, x, y);
      if (pixel[3] < 128) continue;
      const uint32_t key = KeyOf(pixel);
      auto known = indexOf.find(key);
      if (known == indexOf.end()) {
        const Color color = {pixel[0], pixel[1], pixel[2]};
        std::size_t best = 0;
        for (std::size_t t = 1; t < used.size(); ++t) {
          // A tie keeps the earlier slot. A kept colour is at distance 0 from itself, so it maps
          // to its own index.
          if (Distance(color, used[t].color) < Distance(color, used[best].color)) best = t;
        }
        known = indexOf.emplace(key, static_cast<uint8_t>(best + 1)).first;
      }
      reduction.indices[y * width + x] = known->second;
    }
  }
  NoteShown(reduction);
  return reduction;
}

Reduction GeneralQuantizer(const Image& image, int speed) {
  Reduction reduction = EmptyReduction(image);
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  std::vector<void*> rows(height);
  for (std::size_t y = 0; y < height; ++y) {
    rows[y] = const_cast<uint8_t*>(PixelAt(image, 0, y));  // only read
  }
  liq_attr* const attributes = liq_attr_create();
  liq_set_max_colors(attributes, 4);
  liq_set_speed(attributes, speed);
  liq_image* const input =
      liq_image_create_rgba_rows(attributes, rows.data(), image.width, image.height, 0);
  liq_image_add_fixed_color(input, liq_color{0, 0, 0, 0});
  liq_result* result = nullptr;
  if (liq_image_quantize(input, attributes, &result) == LIQ_OK) {
    liq_set_dithering_level(result, 0);
    std::vector<uint8_t> remapped(width * height);
    liq_write_remapped_image(result, input, remapped.data(), remapped.size());
    const liq_palette* const palette = liq_get_palette(result);
    std::vector<uint8_t> indexOf(palette->count, 0);
    std::size_t opaque = 0;
    for (unsigned int entry = 0; entry < palette->count; ++entry) {
      const liq_color& color = palette->entries[entry];
      if (color.a < 128) continue;
      const Color rgb = {color.r, color.g, color.b};
      if (opaque < 3) {
        reduction.colors[opaque] = rgb;
        indexOf[entry] = static_cast<uint8_t>(++opaque);
        continue;
      }
      std::size_t best = 0;
      for (std::size_t t = 1; t < 3; ++t) {
        if (Distance(rgb, reduction.colors[t]) < Distance(rgb, reduction.colors[best])) best = t;
      }
      indexOf[entry] = static_cast<uint8_t>(best + 1);
    }
    for (std::size_t i = 0; i < remapped.size(); ++i) {
      reduction.indices[i] = indexOf[remapped[i]];
    }
    liq_result_destroy(result);
  }
  liq_image_destroy(input);
  liq_attr_destroy(attributes);
  NoteShown(reduction);
  return reduction;
}

}  // namespace xsub::bench
