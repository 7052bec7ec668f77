#include "xsub/png_file.h"

#include <png.h>

#include <cstring>

#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

// libpng's simplified interface keeps its own state in the control structure and releases it on
// every failure; this releases it on success too.
class ImageControl {
 public:
  ImageControl() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~ImageControl() { png_image_free(&image_); }
  ImageControl(const ImageControl&) = delete;
  ImageControl& operator=(const ImageControl&) = delete;
  png_image* operator->() { return &image_; }
  png_image* get() { return &image_; }

 private:
  png_image image_;
};

std::vector<uint8_t> WriteToMemory(png_image* image, const void* pixels, const void* colormap) {
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(image, nullptr, &size, 0, pixels, 0, colormap)) {
    throw ToolError(std::string("cannot encode a PNG image: ") + image->message);
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(image, bytes.data(), &size, 0, pixels, 0, colormap)) {
    throw ToolError(std::string("cannot encode a PNG image: ") + image->message);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

PngImage DecodePng(std::span<const uint8_t> bytes, const std::string& name, uint64_t maxPixels) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    throw ToolError(name + ": not a PNG image");
  }
  ImageControl image;
  if (!png_image_begin_read_from_memory(image.get(), bytes.data(), bytes.size())) {
    throw ToolError(name + ": unreadable PNG image: " + image->message);
  }
  PngImage result;
  result.width = image->width;
  result.height = image->height;
  const uint64_t pixelCount = uint64_t{image->width} * image->height;
  if (pixelCount > maxPixels) {
    throw ToolError(name + ": " + std::to_string(image->width) + " x " +
                    std::to_string(image->height) + " pixels is more than this tool takes (" +
                    std::to_string(maxPixels) + ")");
  }
  result.paletted = (image->format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  if (result.paletted) {
    // Read with the file's own palette, in its order, so that its indices survive.
    image->format = PNG_FORMAT_RGBA_COLORMAP;
    result.pixels.resize(pixelCount);
    std::vector<uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(*image.get()));
    if (!png_image_finish_read(image.get(), nullptr, result.pixels.data(), 0, colormap.data())) {
      throw ToolError(name + ": unreadable PNG image: " + image->message);
    }
    for (uint32_t entry = 0; entry < image->colormap_entries; ++entry) {
      const uint8_t* const at = &colormap[entry * 4];
      result.palette.push_back({at[0], at[1], at[2], at[3]});
    }
  } else {
    image->format = PNG_FORMAT_RGBA;
    result.pixels.resize(pixelCount * 4);
    if (!png_image_finish_read(image.get(), nullptr, result.pixels.data(), 0, nullptr)) {
      throw ToolError(name + ": unreadable PNG image: " + image->message);
    }
  }
  return result;
}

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

}  // namespace xsub::tool
