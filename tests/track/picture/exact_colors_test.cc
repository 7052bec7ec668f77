// An image's colours on a packet's indices without loss, and the images left to the reducer.
#include "xsub/track/exact_colors.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace xsub::track {
namespace {

const RgbaColor kClear = {0, 0, 0, 0};
const RgbaColor kRed = {0xFF, 0, 0, 0xFF};
const RgbaColor kGreen = {0, 0xFF, 0, 0xFF};
const RgbaColor kBlue = {0, 0, 0xFF, 0xFF};
const RgbaColor kWhite = {0xFF, 0xFF, 0xFF, 0xFF};
const RgbaColor kHalfRed = {0xFF, 0, 0, 0x80};
const Color kRgbRed = {0xFF, 0, 0};
const Color kRgbGreen = {0, 0xFF, 0};
const Color kRgbBlue = {0, 0, 0xFF};
const Color kNone = {0, 0, 0};

// An image and the bytes its pixels view.
struct Fixture {
  std::vector<RgbaColor> palette;  // empty: RGBA
  std::vector<uint8_t> pixels;
  uint32_t width = 0;

  ImagePixels View() const {
    const std::size_t count = palette.empty() ? pixels.size() / 4 : pixels.size();
    return {width, static_cast<uint32_t>(count / width), !palette.empty(), palette, pixels};
  }
};

Fixture Rgba(uint32_t width, const std::vector<RgbaColor>& colors) {
  Fixture fixture;
  fixture.width = width;
  for (const RgbaColor& color : colors) {
    fixture.pixels.insert(fixture.pixels.end(), color.begin(), color.end());
  }
  return fixture;
}

Fixture Paletted(uint32_t width, std::vector<RgbaColor> palette, std::vector<uint8_t> indices) {
  return {std::move(palette), std::move(indices), width};
}

TEST(ExactColors, MapsAnImageOfAtMostThreeOpaqueColoursAndLeavesTheRestToTheReducer) {
  const std::array<Color, 3> given = {kRgbBlue, Color{0xF0, 0x10, 0}, kRgbGreen};
  const struct {
    const char* name;
    Fixture image;
    ExactColorOptions options;
    std::optional<std::vector<uint8_t>> indices;  // none: left to the reducer
    std::array<Color, 3> colors;
  } cases[] = {
      {"colours in the order they first appear",
       Rgba(2, {kClear, kGreen, kRed, kGreen}),
       {},
       std::vector<uint8_t>{0, 1, 2, 1},
       {kRgbGreen, kRgbRed, kNone}},
      {"the transparent colour is index 0",
       Rgba(2, {kGreen, kRed, kGreen, kBlue}),
       {kRgbGreen, {}, true},
       std::vector<uint8_t>{0, 1, 0, 2},
       {kRgbRed, kRgbBlue, kNone}},
      {"each colour to the given entry nearest it",
       Rgba(3, {kRed, kGreen, kBlue}),
       {{}, given, true},
       std::vector<uint8_t>{2, 3, 1},
       given},
      {"a fourth opaque colour", Rgba(2, {kRed, kGreen, kBlue, kWhite}), {}, std::nullopt, {}},
      {"partial alpha", Rgba(2, {kRed, kHalfRed}), {}, std::nullopt, {}},
      {"a small palette keeps its indices and entries",
       Paletted(2, {kClear, kRed, kRed, kBlue}, {3, 2, 1, 0}),
       {},
       std::vector<uint8_t>{3, 2, 1, 0},
       {kRgbRed, kRgbRed, kRgbBlue}},
      {"a small palette merged when it may not keep them",
       Paletted(2, {kClear, kRed, kRed, kBlue}, {3, 2, 1, 0}),
       {{}, {}, false},
       std::vector<uint8_t>{2, 1, 1, 0},
       {kRgbRed, kRgbBlue, kNone}},
      {"a palette numbered in the order of the entries used",
       Paletted(2, {kClear, kBlue, kGreen, kRed, kBlue}, {3, 4, 2, 0}),
       {},
       std::vector<uint8_t>{2, 3, 1, 0},
       {kRgbGreen, kRgbRed, kRgbBlue}},
      {"a palette of four colours used",
       Paletted(2, {kRed, kGreen, kBlue, kWhite}, {0, 1, 2, 3}),
       {},
       std::nullopt,
       {}},
      {"an unused fourth entry does not count",
       Paletted(2, {kRed, kGreen, kBlue, kWhite, kClear}, {0, 1, 2, 4}),
       {},
       std::vector<uint8_t>{1, 2, 3, 0},
       {kRgbRed, kRgbGreen, kRgbBlue}},
  };
  for (const auto& c : cases) {
    const std::optional<ExactIndices> mapped = MapColorsExactly(c.image.View(), c.options);
    ASSERT_EQ(mapped.has_value(), c.indices.has_value()) << c.name;
    if (!mapped) continue;
    EXPECT_EQ(mapped->indices, *c.indices) << c.name;
    EXPECT_EQ(mapped->colors, c.colors) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
