// What Reduce gives for images whose best reduction can be worked out by hand.
#include "xsub/reduce.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rgba_fixture.h"
#include "support/guard_page.h"

namespace xsub::reduce {
namespace {

using test::IndexRows;
using test::Rgba;
using test::RgbaImage;

constexpr Color kBlack = {0, 0, 0};

TEST(Reduce, FullyTransparentImageShowsNothing) {
  // Colour under alpha 0 shows nowhere, so it must not leak into the palette.
  const RgbaImage image = RgbaImage::Draw(
      {"abc", "cba"}, {{'a', {255, 0, 0, 0}}, {'b', {0, 255, 0, 0}}, {'c', {9, 9, 9, 0}}});
  const Result<Reduction> reduced = Reduce(image.View());
  ASSERT_TRUE(reduced.ok());
  EXPECT_TRUE(reduced->nothingToShow);
  EXPECT_EQ(IndexRows(*reduced), (std::vector<std::string>{"000", "000"}));
  EXPECT_EQ(reduced->colors, (Palette{kBlack, kBlack, kBlack}));
}

TEST(Reduce, OneColourTakesIndexOneAndLeavesTheOthersBlack) {
  RgbaImage image(4, 3);
  image.Fill({10, 200, 30, 255});
  const Result<Reduction> reduced = Reduce(image.View());
  ASSERT_TRUE(reduced.ok());
  EXPECT_FALSE(reduced->nothingToShow);
  EXPECT_EQ(IndexRows(*reduced), (std::vector<std::string>{"1111", "1111", "1111"}));
  EXPECT_EQ(reduced->colors, (Palette{Color{10, 200, 30}, kBlack, kBlack}));
}

// Each pixel of a reduction as the letter of the colour its index shows, '.' for index 0 and
// '?' for a colour none of letter's.
std::vector<std::string> ShownLetters(const Reduction& reduced,
                                      const std::map<Color, char>& letter) {
  std::vector<std::string> shown;
  for (const std::string& row : IndexRows(reduced)) {
    std::string line;
    for (const char index : row) {
      const Color* const color =
          index == '0' ? nullptr : &reduced.colors[static_cast<std::size_t>(index - '1')];
      line += color == nullptr ? '.' : letter.count(*color) ? letter.at(*color) : '?';
    }
    shown.push_back(line);
  }
  return shown;
}

const std::map<Color, char> kLetters = {
    {Color{250, 20, 20}, 'r'}, {Color{20, 250, 20}, 'g'}, {Color{20, 20, 250}, 'b'}};
const std::map<char, Rgba> kPaints = {{'.', {50, 60, 70, 0}},
                                      {'r', {250, 20, 20, 255}},
                                      {'g', {20, 250, 20, 255}},
                                      {'b', {20, 20, 250, 255}}};

TEST(Reduce, ThreeOpaqueColoursAndTransparentComeBackExactly) {
  const std::vector<std::string> rows = {".rrgg.", ".rgbb.", "bbbbr."};
  const Result<Reduction> reduced = Reduce(RgbaImage::Draw(rows, kPaints).View());
  ASSERT_TRUE(reduced.ok());
  // Whatever order the colours take, each pixel's colour is its own.
  EXPECT_EQ(ShownLetters(*reduced, kLetters), rows);
}

// Runs of every length, of stretches of every length, ending a pixel to a dozen before a gap or
// the row's end: the mapping writes several pixels at once inside a run, and nothing of that
// may reach past the run.
TEST(Reduce, MapsEveryStretchToItsEndAndNoFurther) {
  const std::vector<std::string> rows = {
      "r.g.b.rr.gg.bbb.rrrr.ggggg.bbbbbb.rrrrrrr.gggggggg.bbbbbbbbb.rrrrrrrrrr",
      "rgbrgbrgb.rrggbbrrggbb..rrrgggbbbrrrgggbbb...rrrrrrrrrrrrrgb.grbgrbgrbg",
      "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbr.",
      ".rgggggggggggggggggr.grrrrrrrrrg.......rgbgrbgggggggggggggggggggggbrg..",
      "g.....................................................................r"};
  const Result<Reduction> reduced = Reduce(RgbaImage::Draw(rows, kPaints).View());
  ASSERT_TRUE(reduced.ok());
  EXPECT_EQ(ShownLetters(*reduced, kLetters), rows);
}

TEST(Reduce, WithOnlyItsOwnColourAPixelShowsFrom40PercentOpaque) {
  // Showing colour s in place of s at alpha a errs by (255 - a)/255 |s - b| over background b;
  // showing nothing errs by a/255 |s - b|. So with s the only colour on offer, every background
  // agrees on nothing below 128; but from 102 (40 %) up a pixel is plainly seen, and a fade
  // that vanished there would leave a hole in the middle of its course. The line is long enough
  // that the two changes of index at its ends weigh nothing against its pixels.
  const Color own = {200, 120, 40};
  const Options fixed{Palette{own, own, own}, false};
  const struct {
    uint8_t alpha;
    uint8_t index;
  } cases[] = {{1, 0}, {100, 0}, {101, 0}, {102, 1}, {127, 1}, {128, 1}, {200, 1}, {255, 1}};
  for (const auto& c : cases) {
    RgbaImage image(256, 1);
    image.Fill({own[0], own[1], own[2], c.alpha});
    const Result<Reduction> reduced = Reduce(image.View(), fixed);
    ASSERT_TRUE(reduced.ok());
    EXPECT_EQ(reduced->indices, std::vector<uint8_t>(256, c.index)) << "alpha " << int{c.alpha};
  }
}

TEST(Reduce, FixedColoursTakeEachOpaquePixelToTheNearest) {
  // At alpha 255 every background is hidden, so the nearest colour in RGB wins.
  const Palette fixed = {Color{255, 0, 0}, Color{0, 0, 255}, Color{128, 128, 128}};
  const RgbaImage image = RgbaImage::Draw({"abcd"}, {{'a', {200, 10, 10, 255}},
                                                     {'b', {10, 10, 200, 255}},
                                                     {'c', {120, 140, 120, 255}},
                                                     {'d', {0, 0, 0, 0}}});
  const Result<Reduction> reduced = Reduce(image.View(), {fixed, false});
  ASSERT_TRUE(reduced.ok());
  EXPECT_EQ(IndexRows(*reduced), (std::vector<std::string>{"1230"}));
  EXPECT_EQ(reduced->colors, fixed);
}

TEST(Reduce, FixedColoursComeBackAsGivenWhenNothingShows) {
  const Palette fixed = {Color{1, 2, 3}, Color{4, 5, 6}, Color{7, 8, 9}};
  RgbaImage image(3, 1);
  const Result<Reduction> reduced = Reduce(image.View(), {fixed, false});
  ASSERT_TRUE(reduced.ok());
  EXPECT_TRUE(reduced->nothingToShow);
  EXPECT_EQ(reduced->colors, fixed);
}

// A line of anti-aliased "text": fill, a soft outline, a half-transparent shadow.
RgbaImage SoftText(std::size_t stride = 0) {
  return RgbaImage::Draw(
      {"..sssssss..", ".oOOOOOOos.", ".oWWwWWWOs.", ".oOOOOOOos.", "..sssssss.."},
      {{'.', {0, 0, 0, 0}},
       {'s', {0, 0, 0, 90}},
       {'o', {10, 10, 10, 160}},
       {'O', {20, 20, 20, 255}},
       {'W', {250, 250, 250, 255}},
       {'w', {180, 180, 190, 255}}},
      stride);
}

TEST(Reduce, ReadsNoByteOfARowPastItsPixels) {
  // The padding of each row holds 0xEE, which would show as pixels if it were read.
  const Result<Reduction> tight = Reduce(SoftText().View());
  const Result<Reduction> padded = Reduce(SoftText(11 * 4 + 13).View());
  ASSERT_TRUE(tight.ok() && padded.ok());
  EXPECT_EQ(padded->indices, tight->indices);
  EXPECT_EQ(padded->colors, tight->colors);
}

TEST(Reduce, ReadsNothingPastTheLastPixel) {
  const RgbaImage source = SoftText();
  const Image view = source.View();
  const std::size_t size = view.stride * static_cast<std::size_t>(view.height);
  xsub::test::GuardedBuffer guarded(size);
  guarded.CopyFrom(view.rgba);
  const Result<Reduction> reduced =
      Reduce({guarded.data(), view.width, view.height, view.stride}, {std::nullopt, true});
  ASSERT_TRUE(reduced.ok());
  EXPECT_FALSE(reduced->nothingToShow);
}

TEST(Reduce, GivesTheSameBytesOnEveryThread) {
  const RgbaImage image = SoftText();
  const Result<Reduction> expected = Reduce(image.View());
  ASSERT_TRUE(expected.ok());
  std::vector<Reduction> results(4);
  std::vector<std::thread> threads;
  for (Reduction& result : results) {
    threads.emplace_back([&image, &result] { result = *Reduce(image.View()); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Reduction& result : results) {
    EXPECT_EQ(result.indices, expected->indices);
    EXPECT_EQ(result.colors, expected->colors);
  }
}

TEST(Reduce, SoftEdgesScoreAboveCuttingAtAlpha128) {
  // Cutting at 128 and keeping the three most used colours (o, O and W, with w taken to W): the
  // shadow vanishes and the soft outline turns solid.
  const RgbaImage image = SoftText();
  const Result<Reduction> reduced = Reduce(image.View());
  ASSERT_TRUE(reduced.ok());
  const std::vector<std::string> cut = {"00000000000", "01222222100", "01333333200", "01222222100",
                                        "00000000000"};
  std::vector<uint8_t> cutIndices;
  for (const std::string& row : cut) {
    for (const char index : row) cutIndices.push_back(static_cast<uint8_t>(index - '0'));
  }
  const Palette cutColors = {Color{10, 10, 10}, Color{20, 20, 20}, Color{250, 250, 250}};
  const Result<Score> ours = ScoreReduction(image.View(), reduced->indices, reduced->colors);
  const Result<Score> threshold = ScoreReduction(image.View(), cutIndices, cutColors);
  ASSERT_TRUE(ours.ok() && threshold.ok());
  EXPECT_GT(ours->psnr, threshold->psnr);
  EXPECT_GT(ours->worstPsnr, threshold->worstPsnr);
}

TEST(Reduce, ANearTieFollowsTheRunsOfItsValueAcrossThePicture) {
  // (126, 0, 0) is 3 levels nearer black than red: alone it would be black. But all its pixels
  // take one index, chosen for the runs they break together: between reds twice and blacks
  // once (t), it stays red, breaking one run of black; between blacks twice and reds once (u),
  // black. Black itself is 255 levels from red, and breaks every run of red.
  const Palette fixed = {Color{255, 0, 0}, Color{0, 0, 0}, Color{255, 255, 255}};
  const std::map<char, Rgba> legend = {{'r', {255, 0, 0, 255}},
                                       {'t', {126, 0, 0, 255}},
                                       {'u', {126, 0, 1, 255}},
                                       {'k', {0, 0, 0, 255}},
                                       {'.', {0, 0, 0, 0}}};
  const RgbaImage image =
      RgbaImage::Draw({"rrrrrtrrrrr", "rrrrrtrrrrr", "kkkkktkkkkk", "kkkkkukkkkk", "kkkkkukkkkk",
                       "rrrrrurrrrr", "rrrrrkrrrrr"},
                      legend);
  const Result<Reduction> reduced = Reduce(image.View(), {fixed, false});
  ASSERT_TRUE(reduced.ok());
  EXPECT_EQ(IndexRows(*reduced),
            (std::vector<std::string>{"11111111111", "11111111111", "22222122222", "22222222222",
                                      "22222222222", "11111211111", "11111211111"}));
}

}  // namespace
}  // namespace xsub::reduce
