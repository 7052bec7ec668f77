// The inks of a picture, the colours that fill areas of their own, keep their colours: while
// they shrink (karaoke), from one picture to the next, and ahead of a box or a shadow where
// three colours cannot hold everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ink_colours.h"
#include "text_fixture.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using test::DrawText;
using test::Rgba;
using test::TextLook;

constexpr Rgba kWhite = {255, 255, 255, 255};
constexpr Rgba kUnsung = {0, 154, 255, 255};
constexpr Rgba kYellow = {255, 230, 0, 255};
constexpr Rgba kDark = {24, 24, 24, 255};

std::size_t PixelsOf(const test::RgbaImage& image, const Rgba& ink) {
  const Image view = image.View();
  std::size_t count = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(view.width * view.height); ++i) {
    const uint8_t* pixel = view.rgba + i * 4;
    count += pixel[0] == ink.r && pixel[1] == ink.g && pixel[2] == ink.b && pixel[3] == ink.a;
  }
  return count;
}

Color ColorOf(const Rgba& ink) { return {ink.r, ink.g, ink.b}; }

std::string Text(const Palette& colors) {
  std::ostringstream text;
  for (const Color& color : colors) {
    text << ' ' << int{color[0]} << ',' << int{color[1]} << ',' << int{color[2]};
  }
  return text.str();
}

// White sung text, the unsung rest in blue, a dark outline: three inks, whose colours hold (as a
// viewer takes them, test::HoldsColour) while the unsung part shrinks to
// its last letter, with and without the picture before, and stay the same from picture to
// picture after it.
TEST(Inks, KeepTheirColoursWhileKaraokeShrinksThem) {
  for (const bool withPrevious : {false, true}) {
    std::optional<Palette> previous;
    for (double split = 20;; split += 8) {
      TextLook look;
      look.fill = kWhite;
      look.fillRight = kUnsung;
      look.outline = kDark;
      look.splitColumn = split;
      const test::RgbaImage image = DrawText(look);
      if (PixelsOf(image, kUnsung) == 0) break;
      const Result<Reduction> reduced =
          withPrevious && previous ? Reduce(image.View(), {}, *previous) : Reduce(image.View());
      ASSERT_TRUE(reduced.ok());
      std::ostringstream where;
      where << "split at " << split << (withPrevious ? " after the picture before" : " alone")
            << ":" << Text(reduced->colors);
      for (const Rgba& ink : {kWhite, kUnsung, kDark}) {
        EXPECT_TRUE(test::HoldsColour(reduced->colors, ColorOf(ink))) << where.str();
      }
      EXPECT_TRUE(reduced->inksLost.empty()) << where.str();
      if (withPrevious && previous) {
        EXPECT_EQ(reduced->colors, *previous) << where.str();
      }
      previous = reduced->colors;
    }
  }
}

// White dialogue beside a yellow label, outlined, in a half-transparent box: four inks. The
// text's three keep theirs and every pixel of them shows its own; the box is told as lost.
TEST(Inks, OfTheTextComeBeforeABox) {
  TextLook look;
  look.fill = kWhite;
  look.fillRight = kYellow;
  look.splitColumn = 70;
  look.outline = {0, 0, 0, 255};
  look.box = Rgba{0, 0, 0, 128};
  const test::RgbaImage image = DrawText(look);
  const Result<Reduction> reduced = Reduce(image.View());
  ASSERT_TRUE(reduced.ok());
  for (const Rgba& ink : {kWhite, kYellow, look.outline}) {
    EXPECT_TRUE(test::HoldsColour(reduced->colors, ColorOf(ink))) << Text(reduced->colors);
  }
  // No white pixel shows yellow, none shows nothing.
  const Image view = image.View();
  for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
    const uint8_t* pixel = view.rgba + i * 4;
    for (const Rgba& ink : {kWhite, kYellow}) {
      if (pixel[0] != ink.r || pixel[1] != ink.g || pixel[2] != ink.b || pixel[3] != 255) continue;
      ASSERT_NE(reduced->indices[i], 0) << "pixel " << i;
      EXPECT_TRUE(test::KeepsColour(reduced->colors[reduced->indices[i] - 1u], ColorOf(ink)))
          << "pixel " << i;
    }
  }
  ASSERT_EQ(reduced->inksLost.size(), 1u);
  EXPECT_FALSE(reduced->inksLost[0].text);
  EXPECT_EQ(reduced->inksLost[0].alpha, 128);
  EXPECT_EQ(reduced->inksLost[0].color, (Color{0, 0, 0}));
}

TEST(Inks, NoneIsLostWhereThreeColoursHoldThem) {
  TextLook look;
  look.fill = kYellow;
  const Result<Reduction> reduced = Reduce(DrawText(look).View());
  ASSERT_TRUE(reduced.ok());
  EXPECT_TRUE(reduced->inksLost.empty());
  EXPECT_TRUE(test::HoldsColour(reduced->colors, ColorOf(kYellow))) << Text(reduced->colors);
}

}  // namespace
}  // namespace xsub::reduce
