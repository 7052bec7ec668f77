// From decoded pixels to a packet's indices and palette entries.
#include "cli/color_mapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/tool_error.h"
#include "support/test_util.h"

namespace xsub::tool {
namespace {

// Channels run red, green, blue, alpha. Looks gives kClear for index 0, so a test that compares
// its input with Looks has to use this exact value for transparent pixels.
const Rgba kClear = {0, 0, 0, 0};
const Rgba kBlack = {0, 0, 0, 0xFF};
const Rgba kWhite = {0xFF, 0xFF, 0xFF, 0xFF};
const Rgba kRed = {0xFF, 0, 0, 0xFF};
const Rgba kGreen = {0, 0xFF, 0, 0xFF};
const Rgba kBlue = {0, 0, 0xFF, 0xFF};

std::string Hex(const std::vector<uint8_t>& bytes) { return ::xsub::test::ToHex(bytes); }

// Lays the three entries end to end, so an expected string of nine bytes reads as entry 1, entry
// 2, entry 3.
std::string Hex(const std::array<Color, 3>& colors) {
  std::vector<uint8_t> bytes;
  for (const Color& color : colors) bytes.insert(bytes.end(), color.begin(), color.end());
  return Hex(bytes);
}

// Two lines, unless a width is given.
PngImage RgbaImage(const std::vector<Rgba>& pixels, bool hasTransparency = true,
                   uint32_t width = 0) {
  PngImage image;
  // Eight pixels without a width make 4 x 2, and twelve with width 4 make 4 x 3. The pixel count
  // must be a multiple of the width, because the height is rounded down.
  image.width = width != 0 ? width : static_cast<uint32_t>(pixels.size() / 2);
  image.height = static_cast<uint32_t>(pixels.size() / image.width);
  // Set by the caller and not worked out from the pixels, so a test can have a fully opaque image
  // with or without an alpha channel.
  image.hasTransparency = hasTransparency;
  // Four bytes a pixel, line by line from the top, where a paletted image holds one index byte a
  // pixel.
  for (const Rgba& pixel : pixels)
    image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
  return image;
}

// Two lines.
PngImage PalettedImage(std::vector<Rgba> palette, std::vector<uint8_t> indices) {
  PngImage image;
  // The number of indices has to be even, since they are split over two lines.
  image.width = static_cast<uint32_t>(indices.size() / 2);
  image.height = 2;
  image.paletted = true;
  image.hasTransparency = true;
  image.palette = std::move(palette);
  image.pixels = std::move(indices);
  return image;
}

// Lets a call list three braced colours without the extra pair of braces a nested std::array
// initialiser needs.
std::array<Color, 3> Colors(const Color& first, const Color& second, const Color& third) {
  return {first, second, third};
}

// Gives an empty string when the mapping succeeds. The name in.png passed here is the one the
// expected messages begin with.
std::string ErrorOf(const PngImage& image, const MappingOptions& options) {
  try {
    MapToIndices(image, options, "in.png");
  } catch (const ToolError& error) {
    return error.what();
  }
  return "";
}

// With colours given, a pixel goes to the nearest entry: 10 10 10 to black (02), F0 F0 F0 to white
// (01), 7F 80 81 to grey (03). The paletted case shows that its own numbering is dropped: its
// index 2 is black and becomes 02, its index 0 is white and becomes 01.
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
    // The braces hold quantize, the given colours and the transparent colour, in that order.
    const IndexedImage result = MapToIndices(c.image, {false, given, {}}, "in.png");
    EXPECT_EQ(Hex(result.indices), c.indices) << c.name;
    // The entries stay exactly as given, also where the image's own shades differ from them or
    // where it uses fewer than three.
    EXPECT_EQ(Hex(result.colors), "FF FF FF 00 00 00 80 80 80") << c.name;
  }
}

// A palette of up to four entries with a transparent entry 0 passes through as it is, and entries
// it lacks are filled with zeros. Otherwise opaque colours are numbered in palette order, not
// pixel order. In the five-entry case the first pixel is kShade3, yet it gets 03: kShade2 comes
// first in the palette and takes 1 for both its entries, and kShade1 takes 2.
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

// Green becomes index 0 and takes no entry, which leaves red and blue as 1 and 2 and the third
// entry zero. The image has no alpha channel, yet the note about an opaque box must not appear
// once a transparent colour is set.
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
    // A null note stands for no notes at all: a colour the user named needs no report, while one
    // picked from the corners is told.
    EXPECT_EQ(result.notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{})
        << c.name;
  }
}

// The image is 4 x 2, so its corners are pixels 0, 3, 7 and 4 clockwise from the top left. Pixel 7
// is the black one, which is why 000000 stands third in the message.
TEST(ColorMapping, SaysWhenTheCornersDisagree) {
  const PngImage image =
      RgbaImage({kGreen, kGreen, kGreen, kGreen, kGreen, kRed, kRed, kBlack}, false);
  // This is the option value "auto" in parsed form: the colour is to be taken from the corners and
  // the colour field is left empty.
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
  // The same opaque pixels with an alpha channel give no note: the note depends on
  // hasTransparency, not on whether a transparent pixel is present.
  EXPECT_EQ(MapToIndices(RgbaImage({kRed, kRed, kBlue, kBlue}, true), {}, "in.png").notes,
            std::vector<std::string>{});
}

// Six hex digits in either case, with or without a leading #. The word auto is taken in lower case
// only, so "Auto" is refused, as are five or seven digits and a # by itself.
TEST(ColorMapping, ParsesTheTransparentColour) {
  EXPECT_TRUE(ParseTransparentColor("auto").fromCorners);
  const TransparentColor named = ParseTransparentColor("#0A0b0C");
  EXPECT_FALSE(named.fromCorners);
  EXPECT_EQ(named.color, (Color{0x0A, 0x0B, 0x0C}));
  for (const char* bad : {"", "Auto", "0A0B0", "0A0B0C0", "0A0B0G", "#"}) {
    EXPECT_THROW(ParseTransparentColor(bad), ToolError) << bad;
  }
}

// What each pixel shows: its entry's colour, or clear for index 0.
std::vector<Rgba> Looks(const IndexedImage& image) {
  std::vector<Rgba> looks;
  for (const uint8_t index : image.indices) {
    if (index == 0) {
      looks.push_back(kClear);
    } else {
      // Index 0 has no entry in colors, so index 1 is found at position 0 and index 3 at position
      // 2.
      const Color& color = image.colors[index - 1];
      looks.push_back({color[0], color[1], color[2], 0xFF});
    }
  }
  return looks;
}

// Stops before the PSNR figure, so that the tests fix the wording and not the exact quality the
// reducer reaches.
const char kReducedFive[] = "in.png: reduced 5 colours to index 0 and 3 colours; composite PSNR ";

TEST(ColorMapping, ReducesAFourthOpaqueColourWithANote) {
  // Red is used three times, green twice, and blue, white and black once each: five opaque colours
  // for three entries, with no transparent pixel.
  const std::vector<Rgba> five = {kRed, kGreen, kRed, kBlue, kGreen, kWhite, kBlack, kRed};
  const IndexedImage result = MapToIndices(RgbaImage(five), {}, "in.png");
  ASSERT_EQ(result.notes.size(), 1u);
  // rfind with position 0 can match only at the very start, which makes this a test for a prefix.
  EXPECT_EQ(result.notes[0].rfind(kReducedFive, 0), 0u) << result.notes[0];
  ASSERT_EQ(result.indices.size(), 8u);
  // Red, the most used, shows; a lone pixel may go to index 0 where that looks nearest over the
  // backgrounds (white is right over white, and no worse elsewhere than a wrong colour).
  EXPECT_NE(result.indices[0], 0) << Hex(result.indices);
  // The other two red pixels must get the index of the first, so equal colours are not spread over
  // several entries when dithering is off.
  for (const std::size_t red : std::initializer_list<std::size_t>{2, 7})
    EXPECT_EQ(result.indices[red], result.indices[0]) << red;
}

TEST(ColorMapping, ReducesNearColoursTogetherWithQuantizeAndKeepsTheOthers) {
  const Rgba nearGreen = {0x10, 0xEF, 0x10, 0xFF};
  // Four opaque colours, one too many for three entries. The two greens lie so close together that
  // merging them costs least.
  const PngImage image = RgbaImage({kGreen, nearGreen, kRed, kBlue, kBlue, kRed, kClear, kClear});
  const IndexedImage result = MapToIndices(image, {true, {}, {}}, "in.png");
  const std::vector<Rgba> looks = Looks(result);
  // From the third pixel on, the colours must come out exactly; the loss may fall on the two
  // greens alone.
  EXPECT_EQ(std::vector<Rgba>(looks.begin() + 2, looks.end()),
            (std::vector<Rgba>{kRed, kBlue, kBlue, kRed, kClear, kClear}));
  EXPECT_EQ(result.indices[0], result.indices[1]);
  // Between the two greens.
  const Color& green = result.colors[result.indices[0] - 1];
  // The shared entry may lie anywhere between the two greens, ends included: red and blue from 00
  // to 10, green from EF to FF.
  EXPECT_TRUE(green[0] <= 0x10 && green[1] >= 0xEF && green[2] <= 0x10) << Hex(result.colors);
  EXPECT_EQ(result.notes.size(), 1u);
}

// Three colours would map exactly, but quantize sends them through the reducer all the same. The
// test compares what the pixels show and not their indices, because the order of the reducer's
// entries is left open. The note then ends in "no loss" where a PSNR would stand.
TEST(ColorMapping, QuantizeSendsAnExactImageThroughTheReducerWithoutLoss) {
  const std::vector<Rgba> three = {kRed, kRed, kBlue, kGreen, kClear, kClear, kClear, kClear};
  const IndexedImage result = MapToIndices(RgbaImage(three), {true, {}, {}}, "in.png");
  EXPECT_EQ(Looks(result), three);
  EXPECT_EQ(result.notes, std::vector<std::string>{
                              "in.png: reduced 3 colours to index 0 and 3 colours; no loss"});
}

// Both red pixels count as one colour, and the one of alpha 80 is reported apart as partial alpha.
// So the reducer runs here although there are far fewer than four colours.
TEST(ColorMapping, ReducesPartialAlphaWithANote) {
  const PngImage image = RgbaImage({kRed, {0xFF, 0, 0, 0x80}, kClear, kClear});
  const IndexedImage result = MapToIndices(image, {}, "in.png");
  // Only the fully opaque pixel is held to an exact result; what the half-transparent one turns
  // into is left to the reducer.
  EXPECT_EQ(Looks(result)[0], kRed);
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0].rfind("in.png: reduced 1 colour and partial alpha (1 pixel) to index 0 "
                                  "and 3 colours; composite PSNR ",
                                  0),
            0u)
      << result.notes[0];
}

// Five colours meet three fixed entries. White and black are among the given ones and must keep
// them, while the places of red, green and blue are not checked because none of the three entries
// matches them.
TEST(ColorMapping, ReducesToTheColoursGiven) {
  const std::array<Color, 3> given = Colors({0xFF, 0xFF, 0xFF}, {0, 0, 0}, {0x80, 0x80, 0x80});
  const std::vector<Rgba> five = {kRed, kGreen, kWhite, kBlue, kBlack, kWhite, kBlack, kRed};
  const IndexedImage result = MapToIndices(RgbaImage(five), {false, given, {}}, "in.png");
  // The reducer may choose indices but must not move the entries towards the colours of the image.
  EXPECT_EQ(Hex(result.colors), "FF FF FF 00 00 00 80 80 80");
  for (const std::size_t white : std::initializer_list<std::size_t>{2, 5})
    EXPECT_EQ(result.indices[white], 1) << white;
  for (const std::size_t black : std::initializer_list<std::size_t>{4, 6})
    EXPECT_EQ(result.indices[black], 2) << black;
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0].rfind(
                "in.png: reduced 5 colours to index 0 and the 3 --colors; composite PSNR ", 0),
            0u)
      << result.notes[0];
}

// The key colour is index 0 before the reducer sees the image, and counts as none of its colours.
TEST(ColorMapping, MakesTheTransparentColourIndex0BeforeReducing) {
  // With green taken out, red, blue, white and black remain: still one more than fits, so the
  // reducer runs and its note speaks of 4 colours, not 5.
  const std::vector<Rgba> onGreen = {kGreen, kRed, kBlue, kGreen, kGreen, kWhite, kBlack, kGreen};
  const IndexedImage result = MapToIndices(RgbaImage(onGreen, false),
                                           {false, {}, ParseTransparentColor("00FF00")}, "in.png");
  // The first two hex digits are pixel 0, which is green; the loop below covers the other three
  // green pixels.
  EXPECT_EQ(Hex(result.indices).substr(0, 2), "00");
  for (const std::size_t green : std::initializer_list<std::size_t>{3, 4, 7})
    EXPECT_EQ(result.indices[green], 0) << green;
  // The remaining pixels must stay visible, whichever entry they get, so none of them may be
  // merged into the background.
  for (const std::size_t shown : std::initializer_list<std::size_t>{1, 2, 5, 6})
    EXPECT_NE(result.indices[shown], 0) << shown;
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0].rfind("in.png: reduced 4 colours to index 0 and 3 colours; ", 0), 0u)
      << result.notes[0];
}

// Dithering spreads the error of a reduction, and an exact mapping has none. The indices come out
// as they would without the option, and a note tells the user that it had no effect.
TEST(ColorMapping, NotesThatDitherHasNothingToDoOnAnExactImage) {
  const std::vector<Rgba> three = {kRed, kRed, kBlue, kGreen, kClear, kClear, kClear, kClear};
  MappingOptions options;
  options.dither = true;
  const IndexedImage result = MapToIndices(RgbaImage(three), options, "in.png");
  EXPECT_EQ(Hex(result.indices), "01 01 02 03 00 00 00 00");
  EXPECT_EQ(result.notes, std::vector<std::string>{
                              "in.png: --dither has nothing to do, since the image maps exactly "
                              "(at most 3 opaque colours, no partial alpha); --quantize reduces "
                              "it anyway"});
  // The dither setting is still on from above, so this second run covers both options together.
  // The image goes through the reducer, and the note says "dithered" although nothing was lost.
  options.quantize = true;
  const IndexedImage dithered = MapToIndices(RgbaImage(three), options, "in.png");
  EXPECT_EQ(dithered.notes, std::vector<std::string>{"in.png: reduced 3 colours to index 0 and 3 "
                                                     "colours, dithered; no loss"});
}

TEST(ColorMapping, AddsATransparentLineToAnOddHeightUpTo65533) {
  // Twelve red pixels at width 4 give 3 lines, the odd height this test needs.
  IndexedImage three = MapToIndices(RgbaImage(std::vector<Rgba>(12, kRed), true, 4), {}, "in.png");
  EvenOutTheHeight(three, "in.png");
  EXPECT_EQ(three.height, 4u);
  // The new line goes below the others and holds index 0, so the picture neither moves nor shows
  // anything new.
  EXPECT_EQ(Hex(three.indices), "01 01 01 01 01 01 01 01 01 01 01 01 00 00 00 00");
  EXPECT_EQ(three.notes, std::vector<std::string>{"in.png is 3 lines high; added a transparent "
                                                  "line, since a packet drops the last line of "
                                                  "an odd height"});
  IndexedImage tall;
  tall.width = 4;
  tall.height = 65535;
  // Filled in by hand, since this test needs only a size and indices that agree with it, not a
  // mapped image.
  tall.indices.assign(4 * 65535, 1);
  std::string tallest;
  // Has its own try block because ErrorOf above runs MapToIndices and not EvenOutTheHeight.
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
  // 65536 is the height the added line would give. The user's image has 65535 lines, so the
  // message must not speak of a size the user never made.
  EXPECT_EQ(tallest.find("65536"), std::string::npos) << tallest;
}

}  // namespace
}  // namespace xsub::tool
