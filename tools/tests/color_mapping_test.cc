// From decoded pixels to a packet's indices and palette entries.
#include "xsub/color_mapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

const Rgba kClear = {0, 0, 0, 0};
const Rgba kBlack = {0, 0, 0, 0xFF};
const Rgba kWhite = {0xFF, 0xFF, 0xFF, 0xFF};
const Rgba kRed = {0xFF, 0, 0, 0xFF};
const Rgba kGreen = {0, 0xFF, 0, 0xFF};
const Rgba kBlue = {0, 0, 0xFF, 0xFF};

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += digits;
  }
  return text;
}

std::string Hex(const std::array<Color, 3>& colors) {
  std::vector<uint8_t> bytes;
  for (const Color& color : colors) bytes.insert(bytes.end(), color.begin(), color.end());
  return Hex(bytes);
}

// Two lines, unless a width is given.
PngImage RgbaImage(const std::vector<Rgba>& pixels, bool hasTransparency = true,
                   uint32_t width = 0) {
  PngImage image;
  image.width = width != 0 ? width : static_cast<uint32_t>(pixels.size() / 2);
  image.height = static_cast<uint32_t>(pixels.size() / image.width);
  image.hasTransparency = hasTransparency;
  for (const Rgba& pixel : pixels)
    image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
  return image;
}

// Two lines.
PngImage PalettedImage(std::vector<Rgba> palette, std::vector<uint8_t> indices) {
  PngImage image;
  image.width = static_cast<uint32_t>(indices.size() / 2);
  image.height = 2;
  image.paletted = true;
  image.hasTransparency = true;
  image.palette = std::move(palette);
  image.pixels = std::move(indices);
  return image;
}

std::array<Color, 3> Colors(const Color& first, const Color& second, const Color& third) {
  return {first, second, third};
}

std::string ErrorOf(const PngImage& image, const MappingOptions& options) {
  try {
    MapToIndices(image, options, "in.png");
  } catch (const ToolError& error) {
    return error.what();
  }
  return "";
}

TEST(ColorMapping, GivesEachPixelTheGivenEntryOfItsOwnColour) {
  const std::array<Color, 3> given = Colors({0xFF, 0xFF, 0xFF}, {0, 0, 0}, {0x80, 0x80, 0x80});
  const struct {
    const char* name;
    PngImage image;
    const char* indices;
  } cases[] = {
      // Black comes first, yet takes entry 2, where the user put it.
      {"transparent, black and white",
       RgbaImage({kBlack, kWhite, kWhite, kBlack, kClear, kClear, kClear, kClear}),
       "02 01 01 02 00 00 00 00"},
      {"colours near the given ones",
       RgbaImage(
           {{0x10, 0x10, 0x10, 0xFF}, {0xF0, 0xF0, 0xF0, 0xFF}, {0x7F, 0x80, 0x81, 0xFF}, kClear}),
       "02 01 03 00"},
      {"a paletted image", PalettedImage({kWhite, kClear, kBlack}, {2, 0, 1, 2}), "02 01 00 02"},
  };
  for (const auto& c : cases) {
    const IndexedImage result = MapToIndices(c.image, {false, given, {}}, "in.png");
    EXPECT_EQ(Hex(result.indices), c.indices) << c.name;
    EXPECT_EQ(Hex(result.colors), "FF FF FF 00 00 00 80 80 80") << c.name;
  }
}

TEST(ColorMapping, KeepsTheIndicesAndEntriesOfASmallPalette) {
  const Rgba kShade1 = {0x11, 0x22, 0x33, 0xFF};
  const Rgba kShade2 = {0x44, 0x55, 0x66, 0xFF};
  const Rgba kShade3 = {0x77, 0x88, 0x99, 0xFF};
  const struct {
    const char* name;
    PngImage image;
    const char* indices;
    const char* colors;
  } cases[] = {
      {"two equal entries stay two",
       PalettedImage({{0, 0, 0xFF, 0}, kShade1, kShade1, kShade3}, {1, 1, 2, 3, 0, 0, 0, 0}),
       "01 01 02 03 00 00 00 00", "11 22 33 11 22 33 77 88 99"},
      {"unused entries keep their place",
       PalettedImage({kClear, kShade1, kShade2, kShade3}, {3, 3, 0, 0}), "03 03 00 00",
       "11 22 33 44 55 66 77 88 99"},
      {"a palette of two", PalettedImage({kClear, kShade2}, {1, 0, 0, 1}), "01 00 00 01",
       "44 55 66 00 00 00 00 00 00"},
      // Entry 0 is opaque, so it cannot stay index 0: the colours are numbered in palette order.
      {"an opaque entry 0", PalettedImage({kShade1, kShade2}, {1, 0, 0, 1}), "02 01 01 02",
       "11 22 33 44 55 66 00 00 00"},
      {"five entries, equal ones merged",
       PalettedImage({kClear, kShade2, kShade1, kShade2, kShade3}, {4, 3, 2, 1}), "03 01 02 01",
       "44 55 66 11 22 33 77 88 99"},
  };
  for (const auto& c : cases) {
    const IndexedImage result = MapToIndices(c.image, {}, "in.png");
    EXPECT_EQ(Hex(result.indices), c.indices) << c.name;
    EXPECT_EQ(Hex(result.colors), c.colors) << c.name;
  }
}

TEST(ColorMapping, MakesTheTransparentColourIndex0) {
  const std::vector<Rgba> onGreen = {kGreen, kRed, kBlue, kGreen, kGreen, kGreen, kGreen, kGreen};
  const struct {
    const char* name;
    TransparentColor transparent;
    const char* note;
  } cases[] = {
      {"named", ParseTransparentColor("00FF00"), nullptr},
      {"named with a #", ParseTransparentColor("#00ff00"), nullptr},
      {"the corners'", ParseTransparentColor("auto"),
       "in.png: --transparent auto: the corners' colour 00FF00 is transparent"},
  };
  for (const auto& c : cases) {
    const IndexedImage result =
        MapToIndices(RgbaImage(onGreen, false), {false, {}, c.transparent}, "in.png");
    EXPECT_EQ(Hex(result.indices), "00 01 02 00 00 00 00 00") << c.name;
    EXPECT_EQ(Hex(result.colors), "FF 00 00 00 00 FF 00 00 00") << c.name;
    EXPECT_EQ(result.notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{})
        << c.name;
  }
}

TEST(ColorMapping, SaysWhenTheCornersDisagree) {
  const PngImage image =
      RgbaImage({kGreen, kGreen, kGreen, kGreen, kGreen, kRed, kRed, kBlack}, false);
  EXPECT_EQ(ErrorOf(image, {false, {}, TransparentColor{true, {}}}),
            "in.png: --transparent auto: the four corners differ (00FF00, 00FF00, 000000, 00FF00 "
            "clockwise from the top left); name the background, e.g. --transparent 00FF00");
}

TEST(ColorMapping, NotesThatAnImageWithoutAlphaShowsAnOpaqueBox) {
  const IndexedImage opaque =
      MapToIndices(RgbaImage({kRed, kRed, kBlue, kBlue}, false), {}, "in.png");
  ASSERT_EQ(opaque.notes.size(), 1u);
  EXPECT_EQ(opaque.notes[0].rfind("in.png has no alpha channel, so the packet shows its "
                                  "background as an opaque box; --transparent COLOR",
                                  0),
            0u)
      << opaque.notes[0];
  EXPECT_EQ(MapToIndices(RgbaImage({kRed, kRed, kBlue, kBlue}, true), {}, "in.png").notes,
            std::vector<std::string>{});
}

TEST(ColorMapping, ParsesTheTransparentColour) {
  EXPECT_TRUE(ParseTransparentColor("auto").fromCorners);
  const TransparentColor named = ParseTransparentColor("#0A0b0C");
  EXPECT_FALSE(named.fromCorners);
  EXPECT_EQ(named.color, (Color{0x0A, 0x0B, 0x0C}));
  for (const char* bad : {"", "Auto", "0A0B0", "0A0B0C0", "0A0B0G", "#"}) {
    EXPECT_THROW(ParseTransparentColor(bad), ToolError) << bad;
  }
}

TEST(ColorMapping, RefusesAFourthOpaqueColourNamingIt) {
  const std::vector<Rgba> four = {kRed, kGreen, kRed, kBlue, kGreen, kWhite, kBlack, kRed};
  EXPECT_EQ(ErrorOf(RgbaImage(four), {}),
            "in.png: more than 3 opaque colours (a fourth, FFFFFF, at 1,1), but a packet holds at "
            "most 4: transparent and 3 opaque; --quantize maps them to the nearest");
  EXPECT_NE(ErrorOf(RgbaImage(four, false), {})
                .find("--transparent COLOR makes one of them transparent, --quantize"),
            std::string::npos);
}

TEST(ColorMapping, QuantizesToTheMostUsedFirstAppearingFirstOfEqualCounts) {
  const Rgba nearGreen = {0x10, 0xEF, 0x10, 0xFF};
  // Green and near-green once each, red and blue twice: green appears first of the two.
  const PngImage image = RgbaImage({kGreen, nearGreen, kRed, kBlue, kBlue, kRed, kClear, kClear});
  const IndexedImage result = MapToIndices(image, {true, {}, {}}, "in.png");
  EXPECT_EQ(Hex(result.indices), "01 01 02 03 03 02 00 00");
  EXPECT_EQ(Hex(result.colors), "00 FF 00 FF 00 00 00 00 FF");
}

TEST(ColorMapping, AddsATransparentLineToAnOddHeightUpTo65533) {
  IndexedImage three = MapToIndices(RgbaImage(std::vector<Rgba>(12, kRed), true, 4), {}, "in.png");
  EvenOutTheHeight(three, "in.png");
  EXPECT_EQ(three.height, 4u);
  EXPECT_EQ(Hex(three.indices), "01 01 01 01 01 01 01 01 01 01 01 01 00 00 00 00");
  EXPECT_EQ(three.notes, std::vector<std::string>{"in.png is 3 lines high; added a transparent "
                                                  "line, since a packet drops the last line of "
                                                  "an odd height"});
  IndexedImage tall;
  tall.width = 4;
  tall.height = 65535;
  tall.indices.assign(4 * 65535, 1);
  std::string tallest;
  try {
    EvenOutTheHeight(tall, "in.png");
  } catch (const ToolError& error) {
    tallest = error.what();
  }
  EXPECT_EQ(
      tallest.rfind(
          "in.png: 4 x 65535 pixels, but a packet codes lines in pairs and holds at most 65534", 0),
      0u)
      << tallest;
  EXPECT_EQ(tallest.find("65536"), std::string::npos) << tallest;
}

}  // namespace
}  // namespace xsub::tool
