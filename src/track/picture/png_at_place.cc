#include "track/picture/png_at_place.h"

#include <utility>

#include "png/png_image.h"

namespace xsub::track {
namespace {

using png::PngError;

[[noreturn]] void Fail(const Place& place, const PngError& error) {
  switch (error.kind()) {
    case PngError::Kind::kTooLarge:
      throw TrackError({place, std::to_string(error.width()) + " x " +
                                   std::to_string(error.height()) +
                                   " pixels is larger than a picture may be"});
    case PngError::Kind::kUnreadable:
    case PngError::Kind::kCannotEncode:
      throw TrackError({place, std::string("libpng: ") + error.what()});
    case PngError::Kind::kNotPng:
    case PngError::Kind::kIndexPastPalette:
      break;
  }
  throw TrackError({place, error.what()});
}

// Each pixel the colour of its palette entry; the decoder has checked every index.
std::vector<uint8_t> ThroughPalette(const png::PngImage& image) {
  std::vector<uint8_t> rgba;
  rgba.reserve(image.pixels.size() * 4);
  for (const uint8_t index : image.pixels) {
    const Rgba& color = image.palette[index];
    rgba.insert(rgba.end(), color.begin(), color.end());
  }
  return rgba;
}

}  // namespace

RgbaPicture ReadRgbaPng(std::span<const uint8_t> bytes, const Place& place, uint64_t maxPixels) {
  png::PngImage image;
  try {
    image = png::DecodePng(bytes, {.maxPixels = maxPixels, .maxSide = 0xFFFF});
  } catch (const PngError& error) {
    Fail(place, error);
  }
  RgbaPicture picture;
  picture.width = static_cast<int32_t>(image.width);
  picture.height = static_cast<int32_t>(image.height);
  picture.rgba = image.paletted ? ThroughPalette(image) : std::move(image.pixels);
  return picture;
}

std::vector<uint8_t> WritePalettedPng(int32_t width, int32_t height,
                                      std::span<const uint8_t> indices,
                                      std::span<const Rgba> palette, const Place& place) {
  try {
    return png::EncodePalettedPng(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                  indices, palette);
  } catch (const PngError& error) {
    Fail(place, error);
  }
}

}  // namespace xsub::track
