#include "xsub/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

// libpng reports an error by a long jump back to the setjmp of the call that failed. Every
// function that sets one here holds nothing with a destructor, so that the jump skips none.
class PngReader {
 public:
  explicit PngReader(std::span<const uint8_t> bytes) : bytes_(bytes) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_ == nullptr) throw std::bad_alloc();
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw std::bad_alloc();
    }
    png_set_read_fn(png_, this, ReadFromMemory);
  }
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  // Reads up to the image data and sets the transforms that give one byte a pixel (a palette
  // index) or four (RGBA), the samples as stored. Returns false, with message(), on an error.
  bool ReadInfo() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_info(png_, info_);
    const png_byte colorType = png_get_color_type(png_, info_);
    paletted_ = colorType == PNG_COLOR_TYPE_PALETTE;
    hasTransparency_ =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_packing(png_);
    } else {
      // Grey of 1, 2 or 4 bits to 8, and a tRNS colour to an alpha channel. No png_set_gamma and
      // png_set_strip_16 rather than the simplified interface, which would linearise both.
      png_set_expand(png_);
      png_set_strip_16(png_);
      png_set_gray_to_rgb(png_);
      if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png_, info_, PNG_INFO_tRNS)) {
        png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
      }
    }
    png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    return true;
  }

  bool ReadRows(png_bytepp rows) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows);
    return true;
  }

  uint32_t width() const { return png_get_image_width(png_, info_); }
  uint32_t height() const { return png_get_image_height(png_, info_); }
  // As the file has it, before the transforms.
  bool paletted() const { return paletted_; }
  bool hasTransparency() const { return hasTransparency_; }
  std::size_t rowBytes() const { return png_get_rowbytes(png_, info_); }
  const char* message() const { return message_; }

  // PLTE with the alpha of tRNS, which may cover fewer entries (the others are opaque).
  std::vector<Rgba> Palette() const {
    png_colorp colors = nullptr;
    int colorCount = 0;
    png_get_PLTE(png_, info_, &colors, &colorCount);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_get_tRNS(png_, info_, &alphas, &alphaCount, nullptr);
    std::vector<Rgba> palette;
    for (int entry = 0; entry < colorCount; ++entry) {
      const uint8_t alpha = entry < alphaCount ? alphas[entry] : 0xFF;
      palette.push_back({colors[entry].red, colors[entry].green, colors[entry].blue, alpha});
    }
    return palette;
  }

 private:
  static void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* const self = static_cast<PngReader*>(png_get_io_ptr(png));
    if (count > self->bytes_.size() - self->offset_) png_error(png, "the file ends early");
    std::memcpy(out, self->bytes_.data() + self->offset_, count);
    self->offset_ += count;
  }
  static void OnError(png_structp png, png_const_charp message) {
    auto* const self = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(self->message_, sizeof self->message_, "%s", message);
    png_longjmp(png, 1);
  }
  // A warning is about an ancillary chunk this tool does not use.
  static void OnWarning(png_structp, png_const_charp) {}

  std::span<const uint8_t> bytes_;
  std::size_t offset_ = 0;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool paletted_ = false;
  bool hasTransparency_ = false;
  char message_[200] = "";
};

// A file may hold indices past the end of its palette; no colour stands for them.
void CheckPaletteIndices(const PngImage& image, const std::string& name) {
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.pixels[i] < image.palette.size()) continue;
    throw ToolError(name + ": the pixel at " + std::to_string(i % image.width) + "," +
                    std::to_string(i / image.width) + " has palette index " +
                    std::to_string(image.pixels[i]) + ", but the palette has " +
                    std::to_string(image.palette.size()) +
                    (image.palette.size() == 1 ? " entry" : " entries"));
  }
}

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
  PngReader reader(bytes);
  if (!reader.ReadInfo()) throw ToolError(name + ": unreadable PNG image: " + reader.message());
  PngImage result;
  result.width = reader.width();
  result.height = reader.height();
  const uint64_t pixelCount = uint64_t{result.width} * result.height;
  if (pixelCount > maxPixels) {
    throw ToolError(name + ": " + std::to_string(result.width) + " x " +
                    std::to_string(result.height) + " pixels is more than this tool takes (" +
                    std::to_string(maxPixels) + ")");
  }
  result.paletted = reader.paletted();
  result.hasTransparency = reader.hasTransparency();
  const std::size_t bytesPerPixel = result.paletted ? 1 : 4;
  if (reader.rowBytes() != std::size_t{result.width} * bytesPerPixel) {
    throw ToolError(name + ": unreadable PNG image: rows of an unexpected size");
  }
  result.pixels.resize(pixelCount * bytesPerPixel);
  std::vector<png_bytep> rows(result.height);
  for (uint32_t y = 0; y < result.height; ++y) {
    rows[y] = result.pixels.data() + std::size_t{y} * reader.rowBytes();
  }
  if (!reader.ReadRows(rows.data())) {
    throw ToolError(name + ": unreadable PNG image: " + reader.message());
  }
  if (result.paletted) {
    result.palette = reader.Palette();
    CheckPaletteIndices(result, name);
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
