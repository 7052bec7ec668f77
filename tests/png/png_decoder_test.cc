// What the PNG reader makes of a file: the samples as stored, every palette index within the
// palette, the limits checked before the pixels are read, and what it says when it refuses one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png/png_fixture.h"
#include "png/png_image.h"
#include "support/test_util.h"

namespace xsub::png {
namespace {

using test::PngFixture;
using test::WritePng;
using Bytes = std::vector<uint8_t>;

// 2^26 pixels, 67,108,864, is far above any fixture here, so a limit matters only to a test that
// passes its own.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

std::string Hex(const std::vector<uint8_t>& bytes) { return ::xsub::test::ToHex(bytes); }

// Lays the colours end to end, four bytes each with alpha last, to compare a palette as one
// string.
std::string Hex(const std::vector<Rgba>& colors) {
  Bytes bytes;
  for (const Rgba& color : colors) bytes.insert(bytes.end(), color.begin(), color.end());
  return Hex(bytes);
}

PngImage Decode(const Bytes& file) { return DecodePng(file, {.maxPixels = kMaxPixels}); }

// Returns what the decoder said on refusing the file. A file that decodes gives an empty string,
// which fails the caller's comparison; an exception of another type passes through to the test.
std::string ErrorOf(const Bytes& file, PngError::Kind expectedKind) {
  try {
    Decode(file);
  } catch (const PngError& error) {
    EXPECT_EQ(error.kind(), expectedKind) << error.what();
    return error.what();
  }
  return "";
}

// Builds a palette image four pixels wide, its height taken from the number of indices, which
// therefore has to be a multiple of 4. Entries are greys 0x10, 0x20 and so on; a sixteenth would
// wrap to 0. Indices are not held against the palette, so that a test can write one past its end.
PngFixture Paletted(int bitDepth, std::size_t entries, std::vector<uint16_t> indices) {
  PngFixture fixture;
  fixture.width = 4;
  fixture.height = static_cast<uint32_t>(indices.size() / 4);
  fixture.bitDepth = bitDepth;
  fixture.samples = std::move(indices);
  for (std::size_t entry = 0; entry < entries; ++entry) {
    const auto level = static_cast<png_byte>(0x10 * (entry + 1));
    fixture.palette.push_back({level, level, level});
  }
  return fixture;
}

// Positions are x,y from 0, and the first offending pixel in reading order is named: in the 4-bit
// case sample 5 of a four-wide image is 1,1. The 2-bit case also has a 2 after its 3, but only the
// 3 is reported.
TEST(PngDecoder, RefusesAPaletteIndexPastThePalette) {
  const struct {
    const char* name;
    PngFixture fixture;
    const char* says;
  } cases[] = {
      {"1 bit, one entry", Paletted(1, 1, {0, 0, 0, 1, 0, 0, 0, 0}),
       "the pixel at 3,0 has palette index 1, but the palette has 1 entry"},
      {"2 bits, two entries", Paletted(2, 2, {0, 1, 3, 2, 0, 0, 0, 0}),
       "the pixel at 2,0 has palette index 3, but the palette has 2 entries"},
      {"4 bits, two entries", Paletted(4, 2, {0, 1, 1, 0, 1, 15, 0, 0}),
       "the pixel at 1,1 has palette index 15, but the palette has 2 entries"},
      {"8 bits, two entries", Paletted(8, 2, {0, 1, 200, 255, 0, 1, 200, 255}),
       "the pixel at 2,0 has palette index 200, but the palette has 2 entries"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(WritePng(c.fixture), PngError::Kind::kIndexPastPalette), c.says) << c.name;
  }
}

TEST(PngDecoder, ReadsEveryIndexWithinThePalette) {
  PngFixture fixture = Paletted(2, 4, {3, 2, 1, 0, 0, 1, 2, 3});
  fixture.paletteAlpha = {0x00, 0x80};  // entries 2 and 3 opaque
  const PngImage image = Decode(WritePng(fixture));
  ASSERT_TRUE(image.paletted);
  EXPECT_TRUE(image.hasTransparency);
  // Eight two-bit indices, four to a byte in the file, come back one to a byte.
  EXPECT_EQ(Hex(image.pixels), "03 02 01 00 00 01 02 03");
  EXPECT_EQ(Hex(image.palette), "10 10 10 00 20 20 20 80 30 30 30 FF 40 40 40 FF");
}

// The members are index, red, green, blue and grey; a key sets those its colour type uses.
png_color_16 Grey(uint16_t level) { return {0, 0, 0, 0, level}; }
png_color_16 Rgb(uint16_t red, uint16_t green, uint16_t blue) { return {0, red, green, blue, 0}; }

// Builds a one-line image. Samples run channel by channel within each pixel, so two grey-and-alpha
// pixels take four. Values are on the scale of bitDepth, up to 3 at 2 bits.
PngFixture Plain(int colorType, int bitDepth, uint32_t width, std::vector<uint16_t> samples) {
  PngFixture fixture;
  fixture.colorType = colorType;
  fixture.bitDepth = bitDepth;
  fixture.width = width;
  fixture.height = 1;
  fixture.samples = std::move(samples);
  return fixture;
}

PngFixture WithGamma(PngFixture fixture, double gamma) {
  fixture.gamma = gamma;
  return fixture;
}

PngFixture WithKey(PngFixture fixture, png_color_16 key) {
  fixture.keyColor = key;
  return fixture;
}

// Sixteen-bit samples lose their low byte without rounding, 0x80FF becoming 80, while shallow ones
// are stretched to the full range: 1 of 3 becomes 55 (times 85) and 7 of 15 becomes 77 (times 17).
// Grey is spread over red, green and blue, and a missing alpha is FF, so a pixel is four bytes.
TEST(PngDecoder, TakesSamplesAsStored) {
  const struct {
    const char* name;
    PngFixture fixture;
    bool hasTransparency;
    const char* rgba;
  } cases[] = {
      {"16-bit grey keeps the high byte",
       Plain(PNG_COLOR_TYPE_GRAY, 16, 3, {0x8000, 0x80FF, 0xFFFF}), false,
       "80 80 80 FF 80 80 80 FF FF FF FF FF"},
      {"gAMA 1.0 leaves RGB as it is",
       WithGamma(Plain(PNG_COLOR_TYPE_RGB, 8, 1, {0x80, 0x40, 0x20}), 1.0), false, "80 40 20 FF"},
      {"gAMA 1/2.2 leaves 16-bit RGB as it is",
       WithGamma(Plain(PNG_COLOR_TYPE_RGB, 16, 1, {0x1234, 0xABCD, 0xFF00}), 1 / 2.2), false,
       "12 AB FF FF"},
      {"16-bit RGBA", Plain(PNG_COLOR_TYPE_RGB_ALPHA, 16, 1, {0x0102, 0x0304, 0x0506, 0x7F00}),
       true, "01 03 05 7F"},
      {"16-bit grey and alpha",
       Plain(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, {0x8000, 0xFFFF, 0x1234, 0x8000}), true,
       "80 80 80 FF 12 12 12 80"},
      {"1-bit grey", Plain(PNG_COLOR_TYPE_GRAY, 1, 2, {0, 1}), false, "00 00 00 FF FF FF FF FF"},
      {"2-bit grey", Plain(PNG_COLOR_TYPE_GRAY, 2, 4, {0, 1, 2, 3}), false,
       "00 00 00 FF 55 55 55 FF AA AA AA FF FF FF FF FF"},
      {"4-bit grey", Plain(PNG_COLOR_TYPE_GRAY, 4, 2, {7, 0xC}), false, "77 77 77 FF CC CC CC FF"},
      {"a grey key colour is transparent",
       WithKey(Plain(PNG_COLOR_TYPE_GRAY, 8, 2, {0x40, 0x41}), Grey(0x40)), true,
       "40 40 40 00 41 41 41 FF"},
      {"a 2-bit grey key colour is transparent",
       WithKey(Plain(PNG_COLOR_TYPE_GRAY, 2, 2, {1, 2}), Grey(1)), true, "55 55 55 00 AA AA AA FF"},
      // Were the key matched after the cut to 8 bits, both pixels would be transparent.
      {"a 16-bit key is matched on all 16 bits",
       WithKey(Plain(PNG_COLOR_TYPE_GRAY, 16, 2, {0x8000, 0x8001}), Grey(0x8000)), true,
       "80 80 80 00 80 80 80 FF"},
      {"an RGB key colour is transparent",
       WithKey(Plain(PNG_COLOR_TYPE_RGB, 8, 2, {1, 2, 3, 1, 2, 4}), Rgb(1, 2, 3)), true,
       "01 02 03 00 01 02 04 FF"},
  };
  for (const auto& c : cases) {
    const PngImage image = Decode(WritePng(c.fixture));
    EXPECT_FALSE(image.paletted) << c.name;
    EXPECT_EQ(image.hasTransparency, c.hasTransparency) << c.name;
    EXPECT_EQ(Hex(image.pixels), c.rgba) << c.name;
  }
}

TEST(PngDecoder, KeepsThePaletteAsStoredWhateverTheGamma) {
  PngFixture fixture = WithGamma(Paletted(8, 2, {0, 1, 1, 0}), 1.0);
  // Replaces the grey entries with colours whose channels differ, so that a gamma correction or a
  // swap of channels would show.
  fixture.palette = {{0x80, 0x40, 0x20}, {0x11, 0x22, 0x33}};
  const PngImage image = Decode(WritePng(fixture));
  EXPECT_FALSE(image.hasTransparency);
  EXPECT_EQ(Hex(image.palette), "80 40 20 FF 11 22 33 FF");
}

TEST(PngDecoder, ReadsAnInterlacedImage) {
  // 5 x 3 grey, every pixel its own level: Adam7 spreads them over six of its seven passes.
  PngFixture fixture = Plain(PNG_COLOR_TYPE_GRAY, 8, 5, {});
  // Plain made one line with no samples; height and samples have to grow together, to 5 * 3 = 15,
  // before the file is written.
  fixture.height = 3;
  for (uint16_t level = 0; level < 15; ++level) fixture.samples.push_back(level);
  fixture.interlaced = true;
  const PngImage image = Decode(WritePng(fixture));
  ASSERT_EQ(image.pixels.size(), 60u);
  // Compares the red byte of pixel i, at four bytes a pixel; a pass put in the wrong place would
  // break the count.
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(image.pixels[4 * i], i) << "pixel " << i;
}

TEST(PngDecoder, RefusesAnImageCutShort) {
  Bytes file = WritePng(Plain(PNG_COLOR_TYPE_GRAY, 8, 4, {1, 2, 3, 4}));
  file.resize(file.size() - 20);  // into the image data
  const std::string said = ErrorOf(file, PngError::Kind::kUnreadable);
  // rfind from position 0 tests the start alone; the reason after the colon is left open.
  EXPECT_EQ(said.rfind("unreadable PNG image: ", 0), 0u) << said;
}

// The signature has eight bytes. The first seven alone match as far as they go, so the length has
// to count too.
TEST(PngDecoder, RefusesBytesWithoutTheSignature) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"no bytes", {}},
      {"seven bytes of the signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}},
      {"another format", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.file, PngError::Kind::kNotPng), "not a PNG image") << c.name;
  }
}

// The file is cut inside its pixels, so an image within the limits gets as far as reading them
// and fails there; one past them must be refused from its header alone.
TEST(PngDecoder, RefusesAnImagePastTheLimitsBeforeReadingItsPixels) {
  PngFixture fixture = Plain(PNG_COLOR_TYPE_GRAY, 8, 4, std::vector<uint16_t>(12, 7));
  fixture.height = 3;
  Bytes file = WritePng(fixture);
  file.resize(file.size() - 20);
  // The limits are inclusive: 12 pixels pass a limit of 12 and go on to fail in the cut data,
  // kUnreadable, while a limit of 11 gives kTooLarge. A width of 4 likewise passes a side limit of
  // 4 but not 3.
  const struct {
    const char* name;
    PngLimits limits;
    PngError::Kind kind;
  } cases[] = {
      {"12 pixels where 12 are taken", {.maxPixels = 12}, PngError::Kind::kUnreadable},
      {"12 pixels where 11 are taken", {.maxPixels = 11}, PngError::Kind::kTooLarge},
      {"4 wide where 4 a side are taken",
       {.maxPixels = 100, .maxSide = 4},
       PngError::Kind::kUnreadable},
      {"4 wide where 3 a side are taken",
       {.maxPixels = 100, .maxSide = 3},
       PngError::Kind::kTooLarge},
      {"3 high where 2 a side are taken, however wide",
       {.maxPixels = 100, .maxSide = 2},
       PngError::Kind::kTooLarge},
  };
  for (const auto& c : cases) {
    try {
      DecodePng(file, c.limits);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const PngError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
      if (c.kind != PngError::Kind::kTooLarge) continue;
      EXPECT_EQ(error.width(), 4u) << c.name;
      EXPECT_EQ(error.height(), 3u) << c.name;
    }
  }
}

}  // namespace
}  // namespace xsub::png
