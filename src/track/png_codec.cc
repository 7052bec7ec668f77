#include "track/png_codec.h"

#include <png.h>

#include <cstring>

namespace xsub::track {
namespace {

// libpng's simplified interface keeps its state in the control structure and releases it on
// failure; this releases it on success too.
class ImageControl {
 public:
  ImageControl() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~ImageControl() { png_image_free(&image_); }
  ImageControl(const ImageControl&) = delete;
  ImageControl& operator=(const ImageControl&) = delete;
  png_image* get() { return &image_; }
  png_image* operator->() { return &image_; }

 private:
  png_image image_;
};

[[noreturn]] void Fail(const Place& place, const std::string& what) {
  throw TrackError({place, "libpng: " + what});
}

}  // namespace

RgbaPicture DecodePng(std::span<const uint8_t> bytes, const Place& place, uint64_t maxPixels) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    throw TrackError({place, "not a PNG image"});
  }
  ImageControl image;
  if (!png_image_begin_read_from_memory(image.get(), bytes.data(), bytes.size())) {
    Fail(place, std::string("unreadable PNG image: ") + image->message);
  }
  const uint64_t pixelCount = uint64_t{image->width} * image->height;
  if (pixelCount > maxPixels || image->width > 0xFFFF || image->height > 0xFFFF) {
    throw TrackError({place, std::to_string(image->width) + " x " + std::to_string(image->height) +
                                 " pixels is larger than a picture may be"});
  }
  // Straight alpha, 8 bits a channel, whatever the file holds.
  image->format = PNG_FORMAT_RGBA;
  RgbaPicture picture;
  picture.width = static_cast<int32_t>(image->width);
  picture.height = static_cast<int32_t>(image->height);
  picture.rgba.resize(pixelCount * 4);
  if (!png_image_finish_read(image.get(), nullptr, picture.rgba.data(), 0, nullptr)) {
    Fail(place, std::string("unreadable PNG image: ") + image->message);
  }
  return picture;
}

std::vector<uint8_t> EncodePalettedPng(int32_t width, int32_t height,
                                       std::span<const uint8_t> indices,
                                       std::span<const Rgba> palette, const Place& place) {
  ImageControl image;
  image->width = static_cast<png_uint_32>(width);
  image->height = static_cast<png_uint_32>(height);
  image->format = PNG_FORMAT_RGBA_COLORMAP;
  image->colormap_entries = static_cast<png_uint_32>(palette.size());
  std::vector<uint8_t> colormap;
  for (const Rgba& entry : palette) colormap.insert(colormap.end(), entry.begin(), entry.end());
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(image.get(), nullptr, &size, 0, indices.data(), 0,
                                 colormap.data())) {
    Fail(place, std::string("cannot encode a PNG image: ") + image->message);
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(image.get(), bytes.data(), &size, 0, indices.data(), 0,
                                 colormap.data())) {
    Fail(place, std::string("cannot encode a PNG image: ") + image->message);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace xsub::track
