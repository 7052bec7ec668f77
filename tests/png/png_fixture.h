// Small PNG files made field by field through libpng's low-level writer, so that a test controls
// what a reader meets: bit depth, PLTE length, tRNS, gAMA, 16-bit samples, interlacing.
#ifndef XSUB_TESTS_PNG_PNG_FIXTURE_H_
#define XSUB_TESTS_PNG_PNG_FIXTURE_H_

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace xsub::png::test {

struct PngFixture {
  uint32_t width = 0;
  uint32_t height = 0;
  int colorType = PNG_COLOR_TYPE_PALETTE;
  int bitDepth = 8;
  // Row after row, each pixel's channels in the file's order, each no larger than bitDepth allows.
  std::vector<uint16_t> samples;
  std::vector<png_color> palette;        // PLTE, for a paletted image
  std::vector<uint8_t> paletteAlpha;     // tRNS of a paletted image, possibly shorter
  std::optional<png_color_16> keyColor;  // tRNS of a grey or RGB image
  std::optional<double> gamma;           // gAMA
  bool interlaced = false;
};

namespace detail {

inline void AbortOnError(png_structp, png_const_charp message) {
  std::fprintf(stderr, "cannot write a PNG fixture: %s\n", message);
  std::abort();
}

inline void AppendToVector(png_structp png, png_bytep data, size_t size) {
  auto* const out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

inline int Channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// Samples packed as the file stores them: below 8 bits, the first leftmost in a byte; 16 bits
// big-endian.
inline std::vector<std::vector<uint8_t>> PackRows(const PngFixture& fixture) {
  const std::size_t perRow = fixture.width * static_cast<std::size_t>(Channels(fixture.colorType));
  const std::size_t bits = static_cast<std::size_t>(fixture.bitDepth);
  std::vector<std::vector<uint8_t>> rows(fixture.height,
                                         std::vector<uint8_t>((perRow * bits + 7) / 8, 0));
  for (std::size_t y = 0; y < fixture.height; ++y) {
    for (std::size_t s = 0; s < perRow; ++s) {
      const uint16_t sample = fixture.samples[y * perRow + s];
      if (bits == 16) {
        rows[y][2 * s] = static_cast<uint8_t>(sample >> 8);
        rows[y][2 * s + 1] = static_cast<uint8_t>(sample);
      } else {
        const std::size_t bit = s * bits;
        rows[y][bit / 8] |= static_cast<uint8_t>(sample << (8 - bits - bit % 8));
      }
    }
  }
  return rows;
}

}  // namespace detail

inline std::vector<uint8_t> WritePng(const PngFixture& fixture) {
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> rows = detail::PackRows(fixture);
  std::vector<png_bytep> rowPointers;
  for (auto& row : rows) rowPointers.push_back(row.data());
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, detail::AbortOnError, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, detail::AppendToVector, nullptr);
  // Out-of-range palette indices are what some fixtures are for.
  png_set_check_for_invalid_index(png, 0);
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!fixture.palette.empty()) {
    png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
  }
  if (!fixture.paletteAlpha.empty()) {
    png_set_tRNS(png, info, fixture.paletteAlpha.data(),
                 static_cast<int>(fixture.paletteAlpha.size()), nullptr);
  }
  if (fixture.keyColor) {
    png_color_16 key = *fixture.keyColor;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (fixture.gamma) png_set_gAMA(png, info, *fixture.gamma);
  png_write_info(png, info);
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

}  // namespace xsub::png::test

#endif  // XSUB_TESTS_PNG_PNG_FIXTURE_H_
