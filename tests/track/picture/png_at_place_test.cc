// PNGs at a place in the track library: straight RGBA of the samples as the file stores them, and
// each refusal a TrackError at the caller's place.
#include "track/picture/png_at_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_util.h"

namespace xsub::track {
namespace {

using Bytes = std::vector<uint8_t>;

const Place kPlace{"a.png", 2};
constexpr uint64_t kMaxPixels = uint64_t{1} << 20;

Bytes Paletted(int32_t width, int32_t height, const Bytes& indices,
               const std::vector<Rgba>& palette) {
  return WritePalettedPng(width, height, indices, palette, kPlace);
}

// The encoder's sRGB chunk, just after the signature and IHDR, replaced by gAMA 1.0 (100000)
// with its CRC: a file saying its samples are linear, which a reader correcting gamma would
// brighten.
Bytes WithLinearGamma(Bytes png) {
  const std::size_t srgbAt = 8 + 25;
  const std::size_t srgbSize = 13;
  EXPECT_EQ(std::string(png.begin() + srgbAt + 4, png.begin() + srgbAt + 8), "sRGB");
  const Bytes chunk = {0x00, 0x00, 0x00, 0x04, 'g',  'A',  'M',  'A',
                       0x00, 0x01, 0x86, 0xA0, 0x31, 0xE8, 0x96, 0x5F};
  png.erase(png.begin() + srgbAt, png.begin() + srgbAt + srgbSize);
  png.insert(png.begin() + srgbAt, chunk.begin(), chunk.end());
  return png;
}

TEST(PngCodec, GivesTheSamplesAsStoredAsStraightRgba) {
  const std::vector<Rgba> palette = {
      {0, 0, 0, 0}, {0x80, 0x40, 0x20, 0x80}, {0x10, 0x20, 0x30, 255}};
  const struct {
    const char* name;
    Bytes png;
    const char* rgba;
  } cases[] = {
      {"each index the colour of its entry", Paletted(3, 1, {1, 0, 2}, palette),
       "80 40 20 80 00 00 00 00 10 20 30 FF"},
      {"gAMA 1.0 changes no sample", WithLinearGamma(Paletted(2, 1, {2, 1}, palette)),
       "10 20 30 FF 80 40 20 80"},
  };
  for (const auto& c : cases) {
    const RgbaPicture picture = ReadRgbaPng(c.png, kPlace, kMaxPixels);
    EXPECT_EQ(picture.width * picture.height * 4, static_cast<int32_t>(picture.rgba.size()))
        << c.name;
    EXPECT_EQ(::xsub::test::ToHex(picture.rgba), c.rgba) << c.name;
  }
}

std::string ErrorOf(const Bytes& png, uint64_t maxPixels = kMaxPixels) {
  try {
    ReadRgbaPng(png, kPlace, maxPixels);
  } catch (const TrackError& error) {
    return error.what();
  }
  return "";
}

TEST(PngCodec, RefusesAnImageNamingThePlace) {
  const std::vector<Rgba> twoEntries = {{0, 0, 0, 0}, {255, 255, 255, 255}};
  const std::vector<Rgba> threeEntries = {{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 255}};
  Bytes cut = Paletted(4, 4, Bytes(16, 1), twoEntries);
  cut.resize(cut.size() - 20);
  const struct {
    const char* name;
    std::string said;
    const char* expected;
  } cases[] = {
      {"not a PNG", ErrorOf({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}),
       "a.png: event 2: not a PNG image"},
      // Three entries take two bits an index, which can say 3.
      {"a palette index past the palette", ErrorOf(Paletted(3, 1, {0, 1, 3}, threeEntries)),
       "a.png: event 2: the pixel at 2,0 has palette index 3, but the palette has 3 entries"},
      {"more than 65535 a side", ErrorOf(Paletted(65536, 1, Bytes(65536, 0), twoEntries)),
       "a.png: event 2: 65536 x 1 pixels is larger than a picture may be"},
      {"more pixels than the caller takes", ErrorOf(Paletted(5, 2, Bytes(10, 0), twoEntries), 9),
       "a.png: event 2: 5 x 2 pixels is larger than a picture may be"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.said, c.expected) << c.name;
  EXPECT_EQ(ErrorOf(cut).rfind("a.png: event 2: libpng: unreadable PNG image: ", 0), 0u)
      << ErrorOf(cut);
}

TEST(PngCodec, SaysWhyLibpngWouldNotEncodeNamingThePlace) {
  const std::vector<Rgba> palette = {{0, 0, 0, 0}, {255, 255, 255, 255}};
  try {
    Paletted(0, 1, {}, palette);
    FAIL() << "an image 0 pixels wide was encoded";
  } catch (const TrackError& error) {
    EXPECT_EQ(
        std::string(error.what()).rfind("a.png: event 2: libpng: cannot encode a PNG image: ", 0),
        0u)
        << error.what();
  }
}

}  // namespace
}  // namespace xsub::track
