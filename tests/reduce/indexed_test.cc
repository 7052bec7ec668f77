// A picture of palette indices reduces on its palette to exactly what the same picture drawn as
// RGBA reduces to: the same indices, colours and lost inks, whatever its palette holds (entries
// that show nothing, two entries of one colour, entries no pixel uses).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text_fixture.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using Entry = std::array<uint8_t, 4>;

struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::size_t stride = 0;
  std::vector<uint8_t> indices;  // stride bytes a row; the bytes past width hold 0xEE
  std::vector<Entry> palette;

  IndexedImage View() const { return {indices.data(), width, height, stride, palette}; }
  test::RgbaImage Drawn() const {
    test::RgbaImage image(width, height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const Entry& entry =
            palette[indices[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]];
        image.Set(x, y, {entry[0], entry[1], entry[2], entry[3]});
      }
    }
    return image;
  }
};

// The text fixture with each of its values given an index, in the order of a sorted map (not
// of the pixels), a transparent entry first and one more at the end, and each row padded.
IndexedPicture IndexedText(const test::TextLook& look) {
  const test::RgbaImage image = test::DrawText(look);
  const Image view = image.View();
  std::map<Entry, uint8_t> indexOf = {{Entry{0, 0, 0, 0}, 0}};
  for (std::size_t i = 0; i < static_cast<std::size_t>(view.width * view.height); ++i) {
    const uint8_t* pixel = view.rgba + i * 4;
    indexOf.emplace(Entry{pixel[0], pixel[1], pixel[2], pixel[3]}, 0);
  }
  IndexedPicture picture{view.width, view.height, static_cast<std::size_t>(view.width) + 3, {}, {}};
  EXPECT_LE(indexOf.size(), 255u);
  for (auto& [entry, index] : indexOf) {
    index = static_cast<uint8_t>(picture.palette.size());
    picture.palette.push_back(entry);
  }
  picture.palette.push_back({9, 9, 9, 0});  // another transparent entry, which no pixel uses
  picture.indices.assign(picture.stride * static_cast<std::size_t>(view.height), 0xEE);
  for (int32_t y = 0; y < view.height; ++y) {
    for (int32_t x = 0; x < view.width; ++x) {
      const uint8_t* pixel = view.rgba + static_cast<std::size_t>(y * view.width + x) * 4;
      picture.indices[static_cast<std::size_t>(y) * picture.stride + static_cast<std::size_t>(x)] =
          indexOf.at({pixel[0], pixel[1], pixel[2], pixel[3]});
    }
  }
  return picture;
}

// Runs of random entries of a palette that holds several transparent entries and the same
// colour twice, so that runs of two indices of one value lie side by side.
IndexedPicture RandomRuns(uint32_t seed, int32_t width, int32_t height) {
  std::mt19937 random(seed);
  IndexedPicture picture{width, height, static_cast<std::size_t>(width), {}, {}};
  picture.palette = {{0, 0, 0, 0},       {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255},
                     {200, 40, 40, 140}, {30, 30, 30, 70},     {70, 0, 0, 0},  {0, 154, 255, 255},
                     {255, 216, 0, 255}, {120, 120, 120, 200}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width;) {
      const auto length = static_cast<int32_t>(random() % 9 + 1);
      const auto index = static_cast<uint8_t>(random() % picture.palette.size());
      for (int32_t end = std::min(width, x + length); x < end; ++x)
        picture.indices.push_back(index);
    }
  }
  return picture;
}

// The rows of a picture each repeated one to four times, so that rows holding the same indices
// as the one above (counted from that one) come in runs, first, last and between others.
IndexedPicture RepeatedRows(const IndexedPicture& rows, uint32_t seed) {
  std::mt19937 random(seed);
  IndexedPicture picture{rows.width, 0, rows.stride, {}, rows.palette};
  for (int32_t y = 0; y < rows.height; ++y) {
    const auto row = rows.indices.begin() + static_cast<std::ptrdiff_t>(rows.stride) * y;
    for (uint32_t copies = random() % 4 + 1; copies > 0; --copies, ++picture.height) {
      picture.indices.insert(picture.indices.end(), row,
                             row + static_cast<std::ptrdiff_t>(rows.stride));
    }
  }
  return picture;
}

void ExpectSame(const Result<Reduction>& indexed, const Result<Reduction>& drawn,
                const std::string& where) {
  ASSERT_TRUE(indexed.ok() && drawn.ok()) << where;
  EXPECT_EQ(indexed->indices, drawn->indices) << where;
  EXPECT_EQ(indexed->colors, drawn->colors) << where;
  EXPECT_EQ(indexed->nothingToShow, drawn->nothingToShow) << where;
  ASSERT_EQ(indexed->inksLost.size(), drawn->inksLost.size()) << where;
  for (std::size_t i = 0; i < drawn->inksLost.size(); ++i) {
    EXPECT_EQ(indexed->inksLost[i].color, drawn->inksLost[i].color) << where;
    EXPECT_EQ(indexed->inksLost[i].pixels, drawn->inksLost[i].pixels) << where;
    EXPECT_EQ(indexed->inksLost[i].index, drawn->inksLost[i].index) << where;
  }
}

void ExpectSameEveryWay(const IndexedPicture& picture, const std::string& name) {
  const test::RgbaImage drawn = picture.Drawn();
  Options dithered;
  dithered.dither = true;
  Options fixed;
  fixed.colors = Palette{Color{250, 250, 250}, Color{10, 10, 10}, Color{0, 150, 250}};
  const Palette previous = {Color{255, 255, 255}, Color{0, 0, 0}, Color{0, 154, 255}};
  ExpectSame(ReduceIndexed(picture.View()), Reduce(drawn.View()), name);
  ExpectSame(ReduceIndexed(picture.View(), dithered), Reduce(drawn.View(), dithered),
             name + ", dithered");
  ExpectSame(ReduceIndexed(picture.View(), fixed), Reduce(drawn.View(), fixed),
             name + ", fixed colours");
  ExpectSame(ReduceIndexed(picture.View(), {}, previous), Reduce(drawn.View(), {}, previous),
             name + ", after a picture");
}

TEST(ReduceIndexed, GivesWhatTheSamePictureInRgbaGives) {
  struct Case {
    const char* name;
    test::TextLook look;
  };
  test::TextLook karaoke;
  karaoke.fill = {255, 255, 255, 255};
  karaoke.fillRight = {0, 154, 255, 255};
  karaoke.splitColumn = 60;
  test::TextLook faint;
  faint.opacity = 0.3;
  test::TextLook boxed;
  boxed.box = test::Rgba{32, 32, 32, 128};
  for (const Case& c : {Case{"white text", {}}, Case{"karaoke", karaoke},
                        Case{"a faint step", faint}, Case{"text on a box", boxed}}) {
    ExpectSameEveryWay(IndexedText(c.look), c.name);
  }
  for (const uint32_t seed : {1u, 2u, 3u}) {
    ExpectSameEveryWay(RandomRuns(seed, 97, 31), "random runs " + std::to_string(seed));
  }
  // One row, one column, and rows of many stretches: the survey's edges and its eight-byte steps.
  ExpectSameEveryWay(RandomRuns(4, 301, 1), "one row");
  ExpectSameEveryWay(RandomRuns(5, 1, 40), "one column");
  ExpectSameEveryWay(RandomRuns(6, 613, 3), "long rows");
  ExpectSameEveryWay(RepeatedRows(RandomRuns(7, 97, 31), 7), "repeated rows");
  test::TextLook boxedAgain;
  boxedAgain.box = test::Rgba{32, 32, 32, 128};
  ExpectSameEveryWay(RepeatedRows(IndexedText(boxedAgain), 8), "text on a box, rows repeated");
}

TEST(ReduceIndexed, RefusesWhatItCannotRead) {
  const std::vector<Entry> palette = {{0, 0, 0, 0}, {255, 255, 255, 255}};
  const std::vector<uint8_t> indices = {0, 1, 2, 1};
  struct Case {
    const char* name;
    IndexedImage image;
    Errc code;
  };
  for (const Case& c : {
           Case{"an index past the palette",
                {indices.data(), 4, 1, 4, palette},
                Errc::kIndexPastPalette},
           Case{"no palette", {indices.data(), 2, 1, 2, {}}, Errc::kIndexPastPalette},
           Case{"a short stride", {indices.data(), 2, 2, 1, palette}, Errc::kStrideTooSmall},
           Case{"no indices", {nullptr, 2, 1, 2, palette}, Errc::kMissingPixels},
           Case{"a negative size", {indices.data(), -1, 1, 2, palette}, Errc::kNegativeSize},
           Case{"too wide", {indices.data(), 65536, 1, 65536, palette}, Errc::kSizeTooLarge},
       }) {
    const Result<Reduction> reduced = ReduceIndexed(c.image);
    ASSERT_FALSE(reduced.ok()) << c.name;
    EXPECT_EQ(reduced.error().code, c.code) << c.name << ": " << reduced.error().message;
  }
  // The first pixel past the palette in the order of the rows is named; the bytes past a row
  // are not its pixels.
  const std::vector<uint8_t> twoRows = {0, 1, 1, 0, 1, 5, 0, 0, 3, 0, 0, 0};
  const Result<Reduction> past = ReduceIndexed({twoRows.data(), 4, 2, 6, palette});
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error().message, "index 3 at pixel 6 has no colour in a palette of 2");
  // The first two pixels alone are within the palette.
  const Result<Reduction> inside = ReduceIndexed({indices.data(), 2, 1, 2, palette});
  ASSERT_TRUE(inside.ok());
  EXPECT_EQ(inside->indices, (std::vector<uint8_t>{0, 1}));
}

}  // namespace
}  // namespace xsub::reduce
