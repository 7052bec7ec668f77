#include "track/picture/rgba_canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "support/builds.h"

namespace xsub::track {
namespace {

std::vector<uint8_t> Pixels(const PlacedPicture& placed) { return placed.picture.rgba; }

TEST(RgbaCanvas, CropsLayersToTheirDrawnPixels) {
  const uint8_t alpha[] = {0, 0, 0, 0, 255, 0};  // 3 x 2, one pixel drawn
  const AlphaLayer layer{10, 5, 3, 2, 3, alpha, 0xFF000000};
  const std::optional<PlacedPicture> placed = ComposeLayers({&layer, 1}, 100, 100);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->left, 11);
  EXPECT_EQ(placed->top, 6);
  EXPECT_EQ(placed->picture.width, 1);
  EXPECT_EQ(placed->picture.height, 1);
  EXPECT_EQ(Pixels(*placed), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST(RgbaCanvas, GivesStraightAlpha) {
  const struct {
    const char* name;
    uint32_t color;
    uint8_t coverage;
    std::vector<uint8_t> pixel;
  } cases[] = {
      {"half coverage keeps the full colour", 0xFFFFFF00, 128, {255, 255, 255, 128}},
      {"the colour's own transparency", 0x00FF0080, 255, {0, 255, 0, 127}},
      {"both", 0x0000FF80, 128, {0, 0, 255, 64}},
  };
  for (const auto& c : cases) {
    const AlphaLayer layer{0, 0, 1, 1, 1, &c.coverage, c.color};
    const std::optional<PlacedPicture> placed = ComposeLayers({&layer, 1}, 10, 10);
    ASSERT_TRUE(placed) << c.name;
    EXPECT_EQ(Pixels(*placed), c.pixel) << c.name;
  }
}

TEST(RgbaCanvas, PutsLaterLayersOverEarlierOnes) {
  const uint8_t full = 255;
  const uint8_t half = 128;
  const AlphaLayer layers[] = {{0, 0, 1, 1, 1, &full, 0x00000000},   // opaque black
                               {0, 0, 1, 1, 1, &half, 0xFFFFFF00}};  // white, half
  const std::optional<PlacedPicture> placed = ComposeLayers(layers, 10, 10);
  ASSERT_TRUE(placed);
  // 128/255 of white over black.
  EXPECT_EQ(Pixels(*placed), (std::vector<uint8_t>{128, 128, 128, 255}));
}

TEST(RgbaCanvas, LeavesOutWhatFallsOutsideTheFrame) {
  const uint8_t alpha[] = {255, 255, 255, 255};
  const AlphaLayer layer{-1, 3, 4, 1, 4, alpha, 0xFFFFFF00};
  const std::optional<PlacedPicture> placed = ComposeLayers({&layer, 1}, 2, 4);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->left, 0);
  EXPECT_EQ(placed->picture.width, 2);
}

TEST(RgbaCanvas, FindsNothingInInvisibleLayers) {
  const uint8_t alpha[] = {0, 0};
  const uint8_t full = 255;
  const AlphaLayer empty{0, 0, 2, 1, 2, alpha, 0xFFFFFF00};
  const AlphaLayer transparent{0, 0, 1, 1, 1, &full, 0xFFFFFFFF};
  EXPECT_FALSE(ComposeLayers({&empty, 1}, 10, 10));
  EXPECT_FALSE(ComposeLayers({&transparent, 1}, 10, 10));
  EXPECT_FALSE(ComposeLayers({}, 10, 10));
}

TEST(RgbaCanvas, ComposesPicturesOverTheUnionOfTheirAreas) {
  const PlacedPicture red{0, 0, {1, 1, {255, 0, 0, 255}}};
  const PlacedPicture blue{2, 1, {1, 1, {0, 0, 255, 255}}};
  const PictureView both[] = {{0, 0, &red.picture}, {2, 1, &blue.picture}};
  const PlacedPicture placed = ComposePictures(both);
  EXPECT_EQ(placed.left, 0);
  EXPECT_EQ(placed.top, 0);
  EXPECT_EQ(placed.picture.width, 3);
  EXPECT_EQ(placed.picture.height, 2);
  const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0,   0,
                                         0,   0, 0, 0,   0, 0, 0, 0, 0, 0, 255, 255};
  EXPECT_EQ(Pixels(placed), expected);
}

TEST(RgbaCanvas, KeepsOnePictureAsItIs) {
  // A transparent border and colour under alpha 0 would not survive a composition.
  const PlacedPicture one{7, 9, {2, 1, {1, 2, 3, 0, 10, 20, 30, 77}}};
  const PictureView only[] = {{7, 9, &one.picture}};
  const PlacedPicture placed = ComposePictures(only);
  EXPECT_EQ(placed.left, 7);
  EXPECT_EQ(placed.top, 9);
  EXPECT_EQ(Pixels(placed), one.picture.rgba);
}

// Every build the CPU runs gives the plain build's bytes, on layers of every coverage and
// colour, runs of every length (the vector paths work 16 and 4 pixels at a time), and pictures
// of every alpha laid over each other, overlapping or apart.
TEST(RgbaCanvas, GivesTheSameBytesInEveryBuild) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255), side(1, 70), offset(-8, 40);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::vector<uint8_t>> masks;
    std::vector<AlphaLayer> layers;
    std::vector<PlacedPicture> pictures;
    for (int i = 0; i < 4; ++i) {
      const int32_t width = side(random), height = side(random) / 4 + 1;
      std::vector<uint8_t> mask(static_cast<std::size_t>(width * height));
      // Mostly empty, as glyph masks are, with blocks of zeros for the skipping paths.
      for (uint8_t& value : mask)
        value = byte(random) < 96 ? static_cast<uint8_t>(byte(random)) : 0;
      masks.push_back(std::move(mask));
      const uint32_t color = static_cast<uint32_t>(byte(random)) << 24 |
                             static_cast<uint32_t>(byte(random)) << 16 |
                             static_cast<uint32_t>(byte(random)) << 8 |
                             static_cast<uint32_t>(byte(random) % 3 == 0 ? byte(random) : 0);
      layers.push_back(
          {offset(random), offset(random), width, height, width, masks.back().data(), color});
      RgbaPicture picture{width, height, {}};
      for (int p = 0; p < width * height * 4; ++p) {
        picture.rgba.push_back(static_cast<uint8_t>(byte(random)));
      }
      pictures.push_back({std::abs(offset(random)), std::abs(offset(random)), std::move(picture)});
    }
    const std::optional<PlacedPicture> plainLayers =
        ComposeLayers(CanvasBuild::kPlain, layers, 64, 48);
    std::vector<PictureView> views;
    for (const PlacedPicture& placed : pictures) {
      views.push_back({placed.left, placed.top, &placed.picture});
    }
    const auto stacked = [&](CanvasBuild build) {
      return ComposePictures(build, views).picture.rgba;
    };
    const std::vector<uint8_t> plainStack = stacked(CanvasBuild::kPlain);
    for (const cpu::Build<CanvasBuild>& build : test::BuildsThisCpuRuns(kCanvasBuilds)) {
      const std::optional<PlacedPicture> composed = ComposeLayers(build.entry, layers, 64, 48);
      ASSERT_EQ(composed.has_value(), plainLayers.has_value()) << build.name << " " << round;
      if (composed) {
        EXPECT_EQ(composed->left, plainLayers->left) << build.name << " " << round;
        EXPECT_EQ(composed->top, plainLayers->top) << build.name << " " << round;
        EXPECT_EQ(Pixels(*composed), Pixels(*plainLayers)) << build.name << " " << round;
      }
      EXPECT_EQ(stacked(build.entry), plainStack) << build.name << " " << round;
    }
  }
}

// Of each row only what the layers reach is worked: the first layer there is painted onto
// nothing, later ones blended, and the pixels a later layer reaches beyond the earlier ones
// cleared first. A layer of no coverage changes no pixel, whether it comes first (and so is
// painted, and the layers after it blended) or last, and a layer reaching past the others on
// either side, or lying apart from them in the row, is drawn as it is alone.
TEST(RgbaCanvas, ALayerOfNoCoverageChangesNothingWhereverItLies) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> byte(0, 255);
  const auto mask = [&](int32_t width, int32_t height) {
    std::vector<uint8_t> made(static_cast<std::size_t>(width * height));
    for (uint8_t& value : made) value = byte(random) < 128 ? static_cast<uint8_t>(byte(random)) : 0;
    return made;
  };
  const std::vector<uint8_t> narrow = mask(8, 3), wide = mask(30, 3), apart = mask(5, 3);
  const std::vector<uint8_t> none(40 * 5, 0);
  const AlphaLayer outline{10, 2, 8, 3, 8, narrow.data(), 0x10203000};
  const AlphaLayer fill{4, 2, 30, 3, 30, wide.data(), 0xF0E0D040};  // past it on both sides
  const AlphaLayer away{36, 3, 5, 3, 5, apart.data(), 0x80FF2000};
  const AlphaLayer empty{0, 0, 40, 5, 40, none.data(), 0xFFFFFF00};
  const std::vector<AlphaLayer> drawn = {outline, fill, away};
  for (const cpu::Build<CanvasBuild>& build : test::BuildsThisCpuRuns(kCanvasBuilds)) {
    const std::optional<PlacedPicture> alone = ComposeLayers(build.entry, drawn, 64, 48);
    ASSERT_TRUE(alone) << build.name;
    for (const std::vector<AlphaLayer>& layers :
         {std::vector<AlphaLayer>{empty, outline, fill, away},
          std::vector<AlphaLayer>{outline, empty, fill, away},
          std::vector<AlphaLayer>{outline, fill, away, empty}}) {
      const std::optional<PlacedPicture> with = ComposeLayers(build.entry, layers, 64, 48);
      ASSERT_TRUE(with) << build.name;
      EXPECT_EQ(with->left, alone->left) << build.name;
      EXPECT_EQ(with->top, alone->top) << build.name;
      EXPECT_EQ(Pixels(*with), Pixels(*alone)) << build.name;
    }
  }
}

// The pixels of a picture given back are reused for the next without being cleared first:
// every pixel the layers do not draw still comes out transparent.
TEST(RgbaCanvas, GivesNothingOfTheMemoryItReuses) {
  const uint8_t alpha[] = {255, 0, 0, 0, 0, 0, 0, 0, 255};  // 3 x 3, two corners drawn
  const AlphaLayer layer{0, 0, 3, 3, 3, alpha, 0xFFFFFF00};
  std::vector<uint8_t> used(4096, 0xAB);
  RecyclePixels(std::move(used));
  const std::optional<PlacedPicture> placed = ComposeLayers({&layer, 1}, 10, 10);
  ASSERT_TRUE(placed);
  std::vector<uint8_t> expected(3 * 3 * 4, 0);
  for (const std::size_t pixel : {std::size_t{0}, std::size_t{8}}) {
    for (std::size_t channel = 0; channel < 4; ++channel) expected[pixel * 4 + channel] = 255;
  }
  EXPECT_EQ(Pixels(*placed), expected);
}

// A thread keeps the pixels of its last picture for its next, but not those of a huge one: an
// 8192 x 4320 picture kept by each of six jobs held 850 MB beside the jobs' shared budget.
TEST(PixelBuffer, KeepsASmallPicturesPixelsForTheNextAndGivesBackAHugeOnes) {
  std::vector<uint8_t> small;
  small.reserve(std::size_t{1920} * 1080 * 4);
  const uint8_t* const kept = small.data();
  RecyclePixels(std::move(small));
  const std::vector<uint8_t> next = PixelBuffer(16, 2);
  EXPECT_EQ(next.data(), kept);
  EXPECT_EQ(next.size(), 32u);

  std::vector<uint8_t> huge;
  huge.reserve(std::size_t{8192} * 4320 * 4);
  RecyclePixels(std::move(huge));
  EXPECT_LT(PixelBuffer(16, 2).capacity(), std::size_t{8192} * 4320 * 4);
}

}  // namespace
}  // namespace xsub::track
