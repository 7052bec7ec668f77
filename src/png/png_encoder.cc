/*
 * Encodes palette indices or RGBA pixels as a PNG held in memory, through libpng's simplified
 * interface. Both public functions describe the image in an ImageControl and pass it to
 * WriteToMemory, which turns a libpng failure into a PngError. The spans reach libpng as bare
 * pointers, so the indices must cover width x height bytes and the RGBA pixels four times that.
 */
#include <png.h>

#include <cstring>

#include "png/png_image.h"

namespace xsub::png {
namespace {

// libpng reads a palette as bytes, four an entry.
static_assert(sizeof(Rgba) == 4);

// libpng's simplified interface keeps its own state in the control structure and releases it on
// every failure; this releases it on success too.
class ImageControl {
 public:
  ImageControl() {
    // Zeroing leaves libpng's state pointer null, so the destructor is harmless even if nothing
    // was written.
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~ImageControl() { png_image_free(&image_); }
  // A copy would share libpng's state and free it twice.
  ImageControl(const ImageControl&) = delete;
  ImageControl& operator=(const ImageControl&) = delete;
  png_image* operator->() { return &image_; }
  png_image* get() { return &image_; }

 private:
  png_image image_;
};

// Encodes twice: without a buffer the first call only reports the size needed, then the second
// fills a vector of that size. Row stride 0 means tightly packed rows.
std::vector<uint8_t> WriteToMemory(png_image* image, const void* pixels, const void* colormap) {
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(image, nullptr, &size, 0, pixels, 0, colormap)) {
    throw PngError(PngError::Kind::kCannotEncode,
                   std::string("cannot encode a PNG image: ") + image->message);
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(image, bytes.data(), &size, 0, pixels, 0, colormap)) {
    throw PngError(PngError::Kind::kCannotEncode,
                   std::string("cannot encode a PNG image: ") + image->message);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

std::vector<uint8_t> EncodePalettedPng(uint32_t width, uint32_t height,
                                       std::span<const uint8_t> indices,
                                       std::span<const Rgba> palette) {
  ImageControl image;
  image->width = width;
  image->height = height;
  image->format = PNG_FORMAT_RGBA_COLORMAP;
  image->colormap_entries = static_cast<png_uint_32>(palette.size());
  return WriteToMemory(image.get(), indices.data(), palette.data());
}

std::vector<uint8_t> EncodeRgbaPng(uint32_t width, uint32_t height, std::span<const uint8_t> rgba) {
  ImageControl image;
  image->width = width;
  image->height = height;
  image->format = PNG_FORMAT_RGBA;
  return WriteToMemory(image.get(), rgba.data(), nullptr);
}

}  // namespace xsub::png
