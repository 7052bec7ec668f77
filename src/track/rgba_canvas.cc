#include "track/rgba_canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace xsub::track {
namespace {

// The bounds start inverted, so the first Add sets all four sides and a box that nothing was added
// to counts as empty.
struct Box {
  int32_t left = std::numeric_limits<int32_t>::max();
  int32_t top = std::numeric_limits<int32_t>::max();
  int32_t right = std::numeric_limits<int32_t>::min();  // exclusive
  int32_t bottom = std::numeric_limits<int32_t>::min();

  // A box with no width or no height is empty too, as when every layer lies outside the frame and
  // its clamped sides cross.
  bool Empty() const { return left >= right || top >= bottom; }
  void Add(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
  }
};

// Premultiplied colour in floats while layers pile up, so that only the final division rounds,
// once per pixel.
class Canvas {
 public:
  explicit Canvas(const Box& box)
      : box_(box),
        width_(box.right - box.left),
        pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(box.bottom - box.top) *
                4) {}

  void Blend(int32_t x, int32_t y, float red, float green, float blue, float alpha) {
    float* const at = &pixels_[(static_cast<std::size_t>(y - box_.top) * width_ +
                                static_cast<std::size_t>(x - box_.left)) *
                               4];
    const float keep = 1.0f - alpha;
    at[0] = red * alpha + at[0] * keep;
    at[1] = green * alpha + at[1] * keep;
    at[2] = blue * alpha + at[2] * keep;
    at[3] = alpha + at[3] * keep;
  }

  float AlphaAt(int32_t x, int32_t y) const {
    return pixels_[(static_cast<std::size_t>(y - box_.top) * width_ +
                    static_cast<std::size_t>(x - box_.left)) *
                       4 +
                   3];
  }

  // Straight RGBA of the part given; a pixel of alpha 0 is all zeros.
  PlacedPicture Extract(const Box& part) const {
    PlacedPicture out;
    out.left = part.left;
    out.top = part.top;
    out.picture.width = part.right - part.left;
    out.picture.height = part.bottom - part.top;
    out.picture.rgba.assign(
        static_cast<std::size_t>(out.picture.width) * static_cast<std::size_t>(out.picture.height) * 4,
        0);
    uint8_t* target = out.picture.rgba.data();
    for (int32_t y = part.top; y < part.bottom; ++y) {
      for (int32_t x = part.left; x < part.right; ++x, target += 4) {
        const float* const at = &pixels_[(static_cast<std::size_t>(y - box_.top) * width_ +
                                          static_cast<std::size_t>(x - box_.left)) *
                                         4];
        const auto alpha = static_cast<uint8_t>(std::lround(std::clamp(at[3], 0.0f, 1.0f) * 255));
        if (alpha == 0) continue;
        for (int channel = 0; channel < 3; ++channel) {
          const float straight = std::clamp(at[channel] / at[3], 0.0f, 1.0f);
          target[channel] = static_cast<uint8_t>(std::lround(straight * 255));
        }
        target[3] = alpha;
      }
    }
    return out;
  }

 private:
  Box box_;
  int32_t width_;
  std::vector<float> pixels_;
};

}  // namespace

std::optional<PlacedPicture> ComposeLayers(std::span<const AlphaLayer> layers, int32_t frameWidth,
                                           int32_t frameHeight) {
  Box box;
  for (const AlphaLayer& layer : layers) {
    box.Add(std::max(layer.left, 0), std::max(layer.top, 0),
            std::min(layer.left + layer.width, frameWidth),
            std::min(layer.top + layer.height, frameHeight));
  }
  if (box.Empty()) return std::nullopt;
  Canvas canvas(box);
  Box drawn;
  for (const AlphaLayer& layer : layers) {
    const float red = static_cast<float>(layer.color >> 24) / 255.0f;
    const float green = static_cast<float>((layer.color >> 16) & 0xFF) / 255.0f;
    const float blue = static_cast<float>((layer.color >> 8) & 0xFF) / 255.0f;
    const float opacity = static_cast<float>(255 - (layer.color & 0xFF)) / 255.0f;
    if (opacity <= 0) continue;
    const int32_t x0 = std::max(layer.left, box.left);
    const int32_t y0 = std::max(layer.top, box.top);
    const int32_t x1 = std::min(layer.left + layer.width, box.right);
    const int32_t y1 = std::min(layer.top + layer.height, box.bottom);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* const row =
          layer.alpha + static_cast<std::ptrdiff_t>(y - layer.top) * layer.stride;
      for (int32_t x = x0; x < x1; ++x) {
        const uint8_t coverage = row[x - layer.left];
        if (coverage == 0) continue;
        canvas.Blend(x, y, red, green, blue, opacity * static_cast<float>(coverage) / 255.0f);
      }
    }
  }
  // Drawn means visible after rounding to 8 bits, as the picture will hold it.
  constexpr float kHalfStep = 0.5f / 255.0f;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (int32_t x = box.left; x < box.right; ++x) {
      if (canvas.AlphaAt(x, y) >= kHalfStep) drawn.Add(x, y, x + 1, y + 1);
    }
  }
  if (drawn.Empty()) return std::nullopt;
  return canvas.Extract(drawn);
}

PlacedPicture ComposePictures(std::span<const PlacedPicture* const> pictures) {
  if (pictures.size() == 1) return *pictures[0];
  Box box;
  for (const PlacedPicture* placed : pictures) {
    box.Add(placed->left, placed->top, placed->left + placed->picture.width,
            placed->top + placed->picture.height);
  }
  if (box.Empty()) return PlacedPicture{};
  Canvas canvas(box);
  for (const PlacedPicture* placed : pictures) {
    const RgbaPicture& picture = placed->picture;
    for (int32_t y = 0; y < picture.height; ++y) {
      for (int32_t x = 0; x < picture.width; ++x) {
        const uint8_t* const at =
            &picture.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                           static_cast<std::size_t>(x)) *
                          4];
        if (at[3] == 0) continue;
        canvas.Blend(placed->left + x, placed->top + y, at[0] / 255.0f, at[1] / 255.0f,
                     at[2] / 255.0f, at[3] / 255.0f);
      }
    }
  }
  return canvas.Extract(box);
}

}  // namespace xsub::track
