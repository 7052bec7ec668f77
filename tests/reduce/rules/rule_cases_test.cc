// The reducer's rules (xsub/reduce.hpp) on the frames they were written for, as libass renders
// them: a faint step of a fade, a sign over a karaoke line, two near whites beside a karaoke
// line, and shadows under lines of two colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ink_colours.h"
#include "rules/fixture_png.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using test::Fixture;
using test::ReadFixture;

struct Rgba {
  uint8_t r, g, b, a;
};

bool Is(const uint8_t* pixel, const Rgba& value) {
  return pixel[0] == value.r && pixel[1] == value.g && pixel[2] == value.b && pixel[3] == value.a;
}

std::string Hex(const Color& color) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", color[0], color[1], color[2]);
  return text;
}

// Whether every pixel of value shows a colour that keeps the value's own (test::KeepsColour).
bool EveryPixelKeeps(const Fixture& fixture, const Reduction& reduced, const Rgba& value) {
  for (std::size_t i = 0; i < reduced.indices.size(); ++i) {
    if (!Is(fixture.Pixel(i), value)) continue;
    const uint8_t index = reduced.indices[i];
    if (index == 0 || !test::KeepsColour(reduced.colors[index - 1u], {value.r, value.g, value.b})) {
      return false;
    }
  }
  return true;
}

bool Lost(const Reduction& reduced, const Rgba& ink) {
  return std::any_of(reduced.inksLost.begin(), reduced.inksLost.end(), [&](const Ink& lost) {
    return lost.color == Color{ink.r, ink.g, ink.b} && lost.alpha == ink.a;
  });
}

// Of the shown pixels, how many lie in specks: groups of at most four touching shown pixels
// (diagonals touch too).
std::size_t PixelsInSpecks(const Reduction& reduced) {
  const int32_t width = reduced.width;
  const int32_t height = reduced.height;
  std::vector<bool> seen(reduced.indices.size(), false);
  std::size_t inSpecks = 0;
  for (std::size_t start = 0; start < reduced.indices.size(); ++start) {
    if (reduced.indices[start] == 0 || seen[start]) continue;
    std::vector<std::size_t> group = {start};
    seen[start] = true;
    for (std::size_t next = 0; next < group.size(); ++next) {
      const auto x = static_cast<int32_t>(group[next] % static_cast<std::size_t>(width));
      const auto y = static_cast<int32_t>(group[next] / static_cast<std::size_t>(width));
      for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if (x + dx < 0 || x + dx >= width || y + dy < 0 || y + dy >= height) continue;
          const auto at = static_cast<std::size_t>((y + dy) * width + x + dx);
          if (reduced.indices[at] == 0 || seen[at]) continue;
          seen[at] = true;
          group.push_back(at);
        }
      }
    }
    if (group.size() <= 4) inSpecks += group.size();
  }
  return inSpecks;
}

// A step of a fade shows the whole text or nothing: at the step libass drew (32 %) and at the
// opacities around it, no speck, and where anything shows, every pixel at least 40 % as opaque
// as the step's most opaque one.
TEST(RuleCases, AFaintStepShowsTheWholeTextOrNothing) {
  const Fixture step = ReadFixture("faint_fade_step");
  for (const int percent : {100, 75, 50, 115}) {
    Fixture faded = step;
    uint8_t mostAlpha = 0;
    for (std::size_t i = 3; i < faded.rgba.size(); i += 4) {
      faded.rgba[i] = static_cast<uint8_t>(std::min(255, faded.rgba[i] * percent / 100));
      mostAlpha = std::max(mostAlpha, faded.rgba[i]);
    }
    const Result<Reduction> reduced = Reduce(faded.View());
    ASSERT_TRUE(reduced.ok());
    SCOPED_TRACE(std::to_string(percent) + " % of the step's opacity");
    EXPECT_EQ(PixelsInSpecks(*reduced), 0u);
    if (reduced->nothingToShow) continue;
    std::size_t hidden = 0;
    for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
      hidden += faded.Pixel(i)[3] * 10 >= mostAlpha * 4 && reduced->indices[i] == 0;
    }
    EXPECT_EQ(hidden, 0u);
  }
}

// Two lines fading in at once, the white one faster than the pale blue one of its own opacity:
// the blue, faint (every value below 40 %), shows whole or not at all, judged against its own
// opacity, and no speck is left of either.
TEST(RuleCases, EachFaintLineShowsWholeOrNothing) {
  const Fixture step = ReadFixture("two_faint_lines");
  for (const int percent : {100, 85, 115, 130}) {
    Fixture frame = step;
    for (std::size_t i = 3; i < frame.rgba.size(); i += 4) {
      frame.rgba[i] = static_cast<uint8_t>(std::min(255, frame.rgba[i] * percent / 100));
    }
    SCOPED_TRACE(std::to_string(percent) + " % of the step's opacity");
    const Result<Reduction> reduced = Reduce(frame.View());
    ASSERT_TRUE(reduced.ok());
    EXPECT_EQ(PixelsInSpecks(*reduced), 0u);
    // The lines: bands of rows with nothing between them.
    const auto width = static_cast<std::size_t>(frame.width);
    const auto height = static_cast<std::size_t>(frame.height);
    auto rowShows = [&](std::size_t y) {
      for (std::size_t x = 0; x < width; ++x) {
        if (frame.Pixel(y * width + x)[3] != 0) return true;
      }
      return false;
    };
    std::size_t lines = 0;
    std::size_t faint = 0;
    for (std::size_t top = 0; top < height;) {
      if (!rowShows(top)) {
        ++top;
        continue;
      }
      std::size_t bottom = top;
      uint8_t mostAlpha = 0;
      for (; bottom < height && rowShows(bottom); ++bottom) {
        for (std::size_t x = 0; x < width; ++x) {
          mostAlpha = std::max(mostAlpha, frame.Pixel(bottom * width + x)[3]);
        }
      }
      std::size_t shown = 0;
      std::size_t seenHidden = 0;
      for (std::size_t i = top * width; i < bottom * width; ++i) {
        shown += reduced->indices[i] != 0;
        seenHidden += frame.Pixel(i)[3] * 10 >= mostAlpha * 4 && reduced->indices[i] == 0;
      }
      SCOPED_TRACE("the line of rows " + std::to_string(top) + " to " + std::to_string(bottom));
      faint += mostAlpha < 102;
      if (mostAlpha < 102 && shown > 0) {
        EXPECT_EQ(seenHidden, 0u);
      }
      ++lines;
      top = bottom;
    }
    EXPECT_EQ(lines, 2u);
    EXPECT_GE(faint, 1u);
  }
}

constexpr Rgba kWhite = {255, 255, 255, 255};
constexpr Rgba kBlack = {0, 0, 0, 255};
constexpr Rgba kUnsungBlue = {0, 154, 255, 255};

// A yellow sign over a karaoke line, sung white and unsung blue: the sign keeps its yellow, the
// karaoke its white (its sung part, leftmost, whether it covers more or less than the rest), and
// the outlines (black and #101010) share the third entry; the blue of the unsung part is what
// gives way, and the only ink told lost. So too for a small sign in a PAL frame, whose outline
// is too thin to be an ink and leaves a dark blend along it that starts left of the yellow.
TEST(RuleCases, EveryLineKeepsAnEntryForItsFillBeforeAnyGetsASecond) {
  for (const char* name :
       {"sign_over_karaoke", "sign_over_karaoke_early", "small_sign_over_karaoke"}) {
    const Fixture frame = ReadFixture(name);
    const Result<Reduction> reduced = Reduce(frame.View());
    ASSERT_TRUE(reduced.ok());
    const std::string colors = std::string(name) + ": " + Hex(reduced->colors[0]) + " " +
                               Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
    constexpr Rgba kSignYellow = {255, 216, 0, 255};
    EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kSignYellow)) << colors;
    EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kWhite)) << colors;
    EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kBlack)) << colors;
    EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, {16, 16, 16, 255})) << colors;
    EXPECT_TRUE(Lost(*reduced, kUnsungBlue)) << colors;
    EXPECT_FALSE(Lost(*reduced, kSignYellow)) << colors;
    EXPECT_FALSE(Lost(*reduced, kWhite)) << colors;
  }
}

// A sign beside two lines one above the other, its rows reaching from the one to the other:
// the lines are still two, and each of the three keeps its fill (the black outlines, left
// without an entry, hide).
TEST(RuleCases, TwoLinesBesideASignAreTwoLines) {
  const Fixture frame = ReadFixture("sign_beside_two_lines");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  for (const Rgba& fill : {Rgba{0, 255, 0, 255}, Rgba{255, 255, 0, 255}, Rgba{0, 255, 255, 255}}) {
    EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, fill)) << colors;
    EXPECT_FALSE(Lost(*reduced, fill)) << colors;
  }
}

// A karaoke line whose unsung syllables have no outline (\ko), its first syllable sung in yellow
// inside a navy outline that starts left of it, under a sign in #FFD800: the sung yellow is the
// line's fill, not the outline, and keeps an entry beside the sign's.
TEST(RuleCases, AnOutlineOfPartOfALineIsNoFill) {
  const Fixture frame = ReadFixture("outlined_syllable_under_sign");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  for (const Rgba& fill : {Rgba{255, 255, 0, 255}, Rgba{255, 216, 0, 255}}) {
    EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, fill)) << colors;
    EXPECT_FALSE(Lost(*reduced, fill)) << colors;
  }
}

// A yellow line in brackets above a white one: the brackets are too thin to hold any yellow,
// and the dark blend of their outline, inside the yellow's box, is neither the line's outline
// nor its fill; the yellow keeps an entry beside the white and the black outline.
TEST(RuleCases, ABlendInsideALineIsNotItsOutline) {
  const Fixture frame = ReadFixture("bracketed_yellow_line");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  constexpr Rgba kYellow = {236, 236, 0, 253};
  EXPECT_FALSE(Lost(*reduced, kYellow)) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kWhite)) << colors;
  EXPECT_FALSE(Lost(*reduced, kBlack)) << colors;
}

// White and #F0F0F0 (3.05 apart in CIEDE2000, both within 1.6 of #F8F8F8) share an entry, so
// that the karaoke's unsung blue, far from both, keeps one of its own; the outline keeps the third.
TEST(RuleCases, InksAViewerCannotTellApartShareAnEntry) {
  const Fixture frame = ReadFixture("near_whites_and_karaoke");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kUnsungBlue)) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kWhite)) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, {240, 240, 240, 255})) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kBlack)) << colors;
  EXPECT_TRUE(reduced->inksLost.empty()) << colors;
}

// Lines in #FFFF00 and #FFFA00 (one colour to a viewer) above a red one: the yellows share an
// entry rather than leave both lines to the blend of yellow and outline, the red and the black
// outline keep theirs.
TEST(RuleCases, InksAFewLevelsApartAreOneInk) {
  const Fixture frame = ReadFixture("near_yellows_and_red");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, {255, 255, 0, 255})) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, {255, 250, 0, 255})) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, {255, 0, 0, 255})) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kBlack)) << colors;
  EXPECT_TRUE(reduced->inksLost.empty()) << colors;
}

// Red and green lines with white borders take the three entries; their half-transparent black
// shadows then show as nothing (or a dark entry), never in the green or red of a line.
TEST(RuleCases, AShadowThatCannotKeepItsColourIsDarkOrHidden) {
  const Fixture frame = ReadFixture("red_green_shadows");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  std::size_t shadowPixels = 0;
  std::size_t inAColour = 0;
  for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
    const uint8_t* const pixel = frame.Pixel(i);
    // The shadow (black at 50 %) and its soft edges, black over transparent.
    if (pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0 || pixel[3] == 0 || pixel[3] > 128) {
      continue;
    }
    ++shadowPixels;
    const uint8_t index = reduced->indices[i];
    if (index == 0) continue;
    const Color& shown = reduced->colors[index - 1u];
    inAColour += *std::max_element(shown.begin(), shown.end()) > 0x50;
  }
  EXPECT_GT(shadowPixels, 1000u);
  EXPECT_EQ(inAColour, 0u) << Hex(reduced->colors[0]) << " " << Hex(reduced->colors[1]) << " "
                           << Hex(reduced->colors[2]);
  EXPECT_TRUE(Lost(*reduced, {0, 0, 0, 127}));
}

// Three lines whose white, yellow and red fills take the three entries: their black outlines,
// left without an entry of their own, show as nothing rather than in the red of a fill.
TEST(RuleCases, ADarkOutlineWithoutAnEntryIsHiddenNotInAFill) {
  const Fixture frame = ReadFixture("three_fills_black_outlines");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, kWhite)) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, {255, 255, 0, 255})) << colors;
  EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, {224, 32, 48, 255})) << colors;
  std::size_t outline = 0;
  std::size_t inAColour = 0;
  for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
    const uint8_t* const pixel = frame.Pixel(i);
    // The outline and its soft edges, black over transparent.
    if (pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0 || pixel[3] == 0) continue;
    ++outline;
    const uint8_t index = reduced->indices[i];
    if (index == 0) continue;
    const Color& shown = reduced->colors[index - 1u];
    inAColour += *std::max_element(shown.begin(), shown.end()) > 0x50;
  }
  EXPECT_GT(outline, 4000u);
  EXPECT_EQ(inAColour, 0u) << colors;
  EXPECT_TRUE(Lost(*reduced, kBlack)) << colors;
}

// Shadows whose colours lie as near to mixes of the text's inks over transparent as soft edges
// do: grey at 70 % under white text outlined in black, dark red under green: each is a shadow of
// its own, drawn dark or hidden, not in the green or red of a line; so is the blue one.
TEST(RuleCases, AShadowLikeAMixOfInksIsStillAShadow) {
  const Fixture frame = ReadFixture("shadows_like_mixes");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  for (const Rgba& shadow :
       {Rgba{128, 128, 128, 179}, Rgba{192, 0, 0, 159}, Rgba{0, 0, 255, 127}}) {
    std::size_t pixels = 0;
    std::size_t inAColour = 0;
    for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
      if (!Is(frame.Pixel(i), shadow)) continue;
      ++pixels;
      const uint8_t index = reduced->indices[i];
      if (index == 0) continue;
      const Color& shown = reduced->colors[index - 1u];
      inAColour += *std::max_element(shown.begin(), shown.end()) > 0x50;
    }
    SCOPED_TRACE(Hex(Color{shadow.r, shadow.g, shadow.b}));
    EXPECT_GT(pixels, 300u);
    EXPECT_EQ(inAColour, 0u) << colors;
  }
  for (const Rgba& fill : {kWhite, Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}}) {
    EXPECT_TRUE(EveryPixelKeeps(frame, *reduced, fill)) << colors;
  }
}

// A white line whose fill is at 75 % inside its opaque black outline, below a yellow line
// fading in: the translucent fill is the line's fill, not a box, and keeps an entry that looks
// as it does (a light grey) rather than being drawn dark inside its outline.
TEST(RuleCases, ATranslucentFillIsStillTheLinesFill) {
  const Fixture frame = ReadFixture("translucent_fill_under_yellow");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  const Rgba fill{255, 255, 255, 191};
  std::size_t pixels = 0;
  std::size_t notLight = 0;
  for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
    if (!Is(frame.Pixel(i), fill)) continue;
    ++pixels;
    const uint8_t index = reduced->indices[i];
    if (index == 0) {
      ++notLight;
      continue;
    }
    const Color& shown = reduced->colors[index - 1u];
    const int least = *std::min_element(shown.begin(), shown.end());
    const int most = *std::max_element(shown.begin(), shown.end());
    notLight += least < 0xB0 || most - least > 0x10;
  }
  EXPECT_GT(pixels, 500u);
  EXPECT_EQ(notLight, 0u) << colors;
  EXPECT_FALSE(Lost(*reduced, fill)) << colors;
}

// Three lines whose blue, cyan and red fills take the three entries: the red sign's white
// outline, left without an entry of its own, shows in a light neutral, dark or as nothing, never
// in the cyan or blue of another line.
TEST(RuleCases, ALightOutlineWithoutAnEntryKeepsItsHue) {
  const Fixture frame = ReadFixture("white_outline_without_entry");
  const Result<Reduction> reduced = Reduce(frame.View());
  ASSERT_TRUE(reduced.ok());
  const std::string colors =
      Hex(reduced->colors[0]) + " " + Hex(reduced->colors[1]) + " " + Hex(reduced->colors[2]);
  std::size_t outline = 0;
  std::size_t inAHue = 0;
  for (std::size_t i = 0; i < reduced->indices.size(); ++i) {
    // The outline and its soft edges, white over transparent.
    const uint8_t* const pixel = frame.Pixel(i);
    if (pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255 || pixel[3] == 0) continue;
    ++outline;
    const uint8_t index = reduced->indices[i];
    if (index == 0) continue;
    const Color& shown = reduced->colors[index - 1u];
    const int most = *std::max_element(shown.begin(), shown.end());
    const int least = *std::min_element(shown.begin(), shown.end());
    inAHue += most > 0x50 && most - least > 0x30;
  }
  EXPECT_GT(outline, 300u);
  EXPECT_EQ(inAHue, 0u) << colors;
}

}  // namespace
}  // namespace xsub::reduce
