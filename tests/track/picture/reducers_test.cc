// The library's reducer counts a picture's palette where the reader gave one, and gives the
// picture the same four colours as from its RGBA; a palette that no longer gives the pixels
// (a step changed them) is passed over.
#include "xsub/track/reducers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace xsub::track {
namespace {

using Entry = std::array<uint8_t, 4>;

// Two lines of glyph-like blocks in white with a dark outline, an amber sign and soft edges,
// drawn through a palette.
RgbaPicture PalettedLines(int32_t width, int32_t height) {
  const std::vector<Entry> palette = {{0, 0, 0, 0},         {255, 255, 255, 255}, {16, 16, 16, 255},
                                      {255, 200, 0, 255},   {128, 128, 128, 128}, {40, 40, 40, 60},
                                      {255, 255, 255, 255}, {7, 7, 7, 0}};
  RgbaPicture picture{width, height, {}};
  PalettedPixels paletted{{}, palette};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t index = 0;
      if (y % 12 > 2 && x % 9 > 1) index = (x / 9 + y / 12) % 3 == 0 ? 2 : 1;
      if (y % 12 == 2 && x % 9 > 1) index = 5;
      if (x > width * 3 / 4 && y < height / 3 && index != 0) index = 3;
      if (x % 9 == 1 && y % 12 > 2) index = x % 2 == 0 ? 4 : 6;
      if (x % 31 == 0) index = 7;  // shows nothing, in an entry of its own
      paletted.indices.push_back(index);
      const Entry& color = palette[index];
      picture.rgba.insert(picture.rgba.end(), color.begin(), color.end());
    }
  }
  picture.paletted = std::move(paletted);
  return picture;
}

void ExpectSame(const IndexedPicture& a, const IndexedPicture& b, const std::string& where) {
  EXPECT_EQ(a.indices, b.indices) << where;
  EXPECT_EQ(a.colors, b.colors) << where;
  EXPECT_EQ(a.notes, b.notes) << where;
}

TEST(Reducers, APaletteGivesWhatTheRgbaGives) {
  const Reduce reduce = PictureByPictureReducer();
  const std::array<Color, 3> before = {Color{255, 255, 255}, Color{16, 16, 16}, Color{0, 0, 0}};
  for (const auto& [width, height] : {std::pair{90, 48}, std::pair{31, 7}, std::pair{200, 36}}) {
    const RgbaPicture paletted = PalettedLines(width, height);
    RgbaPicture rgbaOnly = paletted;
    rgbaOnly.paletted.reset();
    const std::string where = std::to_string(width) + " x " + std::to_string(height);
    ExpectSame(reduce(paletted), reduce(rgbaOnly), where);
    ExpectSame(reduce(paletted, &before), reduce(rgbaOnly, &before), where + " after a picture");
  }
}

// A picture given as its palette indices alone (a disc's reader gives them so to a reducer
// that takes them) reduces as the same picture drawn as RGBA.
TEST(Reducers, IndicesAloneGiveWhatTheRgbaGives) {
  const Reduce reduce = PictureByPictureReducer();
  EXPECT_TRUE(reduce.TakesPaletted());
  const std::array<Color, 3> before = {Color{255, 255, 255}, Color{16, 16, 16}, Color{0, 0, 0}};
  for (const auto& [width, height] : {std::pair{90, 48}, std::pair{31, 7}}) {
    const RgbaPicture paletted = PalettedLines(width, height);
    RgbaPicture alone = paletted;
    alone.rgba.clear();
    RgbaPicture rgbaOnly = paletted;
    rgbaOnly.paletted.reset();
    const std::string where = std::to_string(width) + " x " + std::to_string(height);
    ExpectSame(reduce(alone), reduce(rgbaOnly), where);
    ExpectSame(reduce(alone, &before), reduce(rgbaOnly, &before), where + " after a picture");
  }
}

TEST(Reducers, PassesOverAPaletteThatNoLongerGivesThePixels) {
  const Reduce reduce = PictureByPictureReducer();
  const RgbaPicture original = PalettedLines(90, 48);
  RgbaPicture rgbaOnly = original;
  rgbaOnly.paletted.reset();
  struct Case {
    const char* name;
    void (*change)(RgbaPicture&);
  };
  const Case cases[] = {
      {"a pixel recoloured", [](RgbaPicture& p) { p.rgba[4 * 95] = 3; }},
      {"an index past the palette", [](RgbaPicture& p) { p.paletted->indices[95] = 200; }},
      {"fewer indices than pixels", [](RgbaPicture& p) { p.paletted->indices.pop_back(); }},
      {"an empty palette", [](RgbaPicture& p) { p.paletted->palette.clear(); }},
  };
  for (const Case& c : cases) {
    RgbaPicture changed = original;
    c.change(changed);
    RgbaPicture changedRgbaOnly = changed;
    changedRgbaOnly.paletted.reset();
    ExpectSame(reduce(changed), reduce(changedRgbaOnly), c.name);
  }
}

}  // namespace
}  // namespace xsub::track
