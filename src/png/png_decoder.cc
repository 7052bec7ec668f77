#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "png/png_image.h"

namespace xsub::png {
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
  // A warning is about an ancillary chunk that nothing here uses.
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
void CheckPaletteIndices(const PngImage& image) {
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.pixels[i] < image.palette.size()) continue;
    throw PngError(PngError::Kind::kIndexPastPalette,
                   "the pixel at " + std::to_string(i % image.width) + "," +
                       std::to_string(i / image.width) + " has palette index " +
                       std::to_string(image.pixels[i]) + ", but the palette has " +
                       std::to_string(image.palette.size()) +
                       (image.palette.size() == 1 ? " entry" : " entries"),
                   image.width, image.height);
  }
}

[[noreturn]] void Unreadable(const std::string& reason) {
  throw PngError(PngError::Kind::kUnreadable, "unreadable PNG image: " + reason);
}

}  // namespace

PngImage DecodePng(std::span<const uint8_t> bytes, const PngLimits& limits) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    throw PngError(PngError::Kind::kNotPng, "not a PNG image");
  }
  PngReader reader(bytes);
  if (!reader.ReadInfo()) Unreadable(reader.message());
  PngImage result;
  result.width = reader.width();
  result.height = reader.height();
  const uint64_t pixelCount = uint64_t{result.width} * result.height;
  if (pixelCount > limits.maxPixels || result.width > limits.maxSide ||
      result.height > limits.maxSide) {
    throw PngError(PngError::Kind::kTooLarge,
                   std::to_string(result.width) + " x " + std::to_string(result.height) +
                       " pixels is larger than the limits",
                   result.width, result.height);
  }
  result.paletted = reader.paletted();
  result.hasTransparency = reader.hasTransparency();
  const std::size_t bytesPerPixel = result.paletted ? 1 : 4;
  if (reader.rowBytes() != std::size_t{result.width} * bytesPerPixel) {
    Unreadable("rows of an unexpected size");
  }
  result.pixels.resize(pixelCount * bytesPerPixel);
  std::vector<png_bytep> rows(result.height);
  for (uint32_t y = 0; y < result.height; ++y) {
    rows[y] = result.pixels.data() + std::size_t{y} * reader.rowBytes();
  }
  if (!reader.ReadRows(rows.data())) Unreadable(reader.message());
  if (result.paletted) {
    result.palette = reader.Palette();
    CheckPaletteIndices(result);
  }
  return result;
}

}  // namespace xsub::png
