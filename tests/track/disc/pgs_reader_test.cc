// The PGS reader on hand-worked codes and on streams of the test writer: run-length lines,
// colours, palette fades, two objects, crops, forced objects, epochs and the clearing set.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/disc/disc_samples.h"
#include "support/disc/pgs_writer.h"
#include "support/test_util.h"
#include "track/disc/disc_track.h"
#include "track/pgs/pgs_palette.h"
#include "track/pgs/pgs_palette_versions.h"
#include "track/pgs/pgs_rle.h"
#include "track/pgs/pgs_track.h"

namespace xsub::track {
namespace {

using xsub::testing::PgsEntry;
using xsub::testing::PgsWriter;

TEST(PgsRle, DecodesEachCodeOfTheFormat) {
  const struct {
    const char* name;
    const char* hex;
    int32_t width;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"single pixels", "05 07 00 00", 2, {5, 7}},
      {"6-bit run of index 0", "00 03 00 00", 3, {0, 0, 0}},
      {"6-bit run of an index", "00 83 07 00 00", 3, {7, 7, 7}},
      {"an early end of line fills with index 0", "09 00 00", 3, {9, 0, 0}},
      {"a run of no pixels draws nothing", "00 C0 00 04 02 00 00", 1, {2}},
      {"eleven single pixels",
       "01 02 03 04 05 06 07 08 09 0A 0B 00 00",
       11,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"codes of every length in one line", "00 83 07 05 00 03 00 42 00 00 C0 02 09 00 00", 521,
       [] {
         std::vector<uint8_t> line{7, 7, 7, 5, 0, 0, 0};
         line.resize(519, 0);
         line.insert(line.end(), {9, 9});
         return line;
       }()},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> indices;
    const std::vector<uint8_t> code = xsub::test::FromHex(c.hex);
    EXPECT_EQ(DecodePgsRle(code, c.width, 1, indices), std::nullopt) << c.name;
    EXPECT_EQ(indices, c.pixels) << c.name;
  }
}

TEST(PgsRle, Decodes14BitRuns) {
  std::vector<uint8_t> indices;
  // 00 41 00: 256 of index 0; 00 C1 00 09: 256 of index 9.
  ASSERT_EQ(DecodePgsRle(xsub::test::FromHex("00 41 00 00 00 00 C1 00 09 00 00"), 256, 2, indices),
            std::nullopt);
  EXPECT_EQ(std::count(indices.begin(), indices.begin() + 256, 0), 256);
  EXPECT_EQ(std::count(indices.begin() + 256, indices.end(), 9), 256);
}

// A line coded with the same bytes as the one before is copied from it; one byte of difference
// anywhere, the end code's place among them, is decoded anew.
TEST(PgsRle, DecodesLinesThatRepeatTheOneBefore) {
  const std::vector<uint8_t> code = xsub::test::FromHex(
      "03 04 00 00  03 04 00 00  03 05 00 00  00 00  00 00  03 04 00 00  03 04 05 00 00  00 84 07 "
      "00 00  00 84 07 00 00");
  const std::vector<std::vector<uint8_t>> rows = {{3, 4, 0, 0}, {3, 4, 0, 0}, {3, 5, 0, 0},
                                                  {0, 0, 0, 0}, {0, 0, 0, 0}, {3, 4, 0, 0},
                                                  {3, 4, 5, 0}, {7, 7, 7, 7}, {7, 7, 7, 7}};
  const auto height = static_cast<int32_t>(rows.size());
  std::vector<uint8_t> indices;
  ASSERT_EQ(DecodePgsRle(code, 4, height, indices), std::nullopt);
  std::vector<uint8_t> expected;
  for (const auto& row : rows) expected.insert(expected.end(), row.begin(), row.end());
  EXPECT_EQ(indices, expected);
  // Into one line buffer, the line before being the buffer itself, and with lines passed over.
  PgsRleLines lines(code, 4, height);
  std::vector<uint8_t> line(4, 9);
  for (int32_t y = 0; y < height; ++y) {
    if (y == 2 || y == 6) {
      ASSERT_EQ(lines.Next(nullptr), std::nullopt) << y;
      continue;
    }
    const bool afterWritten = y > 0 && y != 3 && y != 7;
    ASSERT_EQ(lines.Next(line.data(), afterWritten ? line.data() : nullptr), std::nullopt) << y;
    EXPECT_EQ(line, rows[static_cast<std::size_t>(y)]) << y;
  }
  EXPECT_EQ(lines.Finish(), std::nullopt);
}

TEST(PgsRle, RefusesDamagedCodes) {
  const struct {
    const char* name;
    const char* hex;
    int32_t width;
    int32_t height;
    const char* says;
    uint64_t offset;  // the code's byte where it stops: past the run that faults
  } cases[] = {
      {"a run past the line", "00 84 07 00 00", 3, 1, "overruns line 1", 3},
      {"a pixel past the line", "01 01 01 01 00 00", 3, 1, "overruns line 1", 4},
      {"no end of the last line", "01 01 01", 3, 1, "ends in line 1", 3},
      {"a code cut in two", "00 C1", 3, 1, "ends in line 1", 2},
      {"fewer lines than the object", "01 00 00", 1, 2, "ends in line 2", 3},
      {"more lines than the object", "01 00 00 01 00 00", 1, 1, "past the last line", 3},
      // The same faults with more code after them, read where four bytes are certainly there.
      {"a 14-bit run past the line", "00 C1 00 07 00 00 00 00", 255, 1, "overruns line 1", 4},
      {"a pixel past a line, read ahead", "01 01 01 01 00 00 00 00", 3, 1, "overruns line 1", 4},
      {"a 6-bit run of 0 past a line", "05 00 03 00 00 00 00", 3, 1, "overruns line 1", 3},
      {"single pixels past a line", "01 02 03 04 05 06 07 08 09 0A 0B 00 00", 9, 1,
       "overruns line 1", 10},
      // After a line that the next repeats.
      {"fewer lines, the last repeated", "01 00 00 01 00 00", 1, 3, "ends in line 3", 6},
      {"more lines, the last repeated", "01 00 00 01 00 00 01 00 00", 1, 2, "past the last line",
       6},
      {"a repeated line cut short", "01 00 00 01 00", 1, 2, "ends in line 2", 5},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> indices;
    const auto fault = DecodePgsRle(xsub::test::FromHex(c.hex), c.width, c.height, indices);
    ASSERT_TRUE(fault.has_value()) << c.name;
    EXPECT_NE(fault->message.find(c.says), std::string::npos) << c.name << ": " << fault->message;
    EXPECT_EQ(fault->offset, c.offset) << c.name;
  }
}

TEST(PgsPalette, ConvertsLimitedRangeByTheFrameSize) {
  const struct {
    const char* name;
    PgsPaletteEntry entry;
    bool bt709;
    RgbaColor rgba;
  } cases[] = {
      // (Y - 16) / 219 is the luma; Pr = (Cr - 128) / 224; R = Y + 2 (1 - Kr) Pr, and so on.
      {"white", {235, 128, 128, 255}, true, {255, 255, 255, 255}},
      {"black", {16, 128, 128, 255}, false, {0, 0, 0, 255}},
      {"grey 110 / 219", {126, 128, 128, 200}, true, {128, 128, 128, 200}},
      {"red difference, BT.709: G = 0.1918 / 0.7152",
       {126, 240, 128, 255},
       true,
       {255, 68, 128, 255}},
      {"red difference, BT.601: G = 0.0853 / 0.587",
       {126, 240, 128, 255},
       false,
       {255, 37, 128, 255}},
      {"below the range clamps to black", {0, 128, 128, 255}, true, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(PgsEntryColor(c.entry, c.bt709), c.rgba) << c.name;
  EXPECT_FALSE(UsesBt709(720));
  EXPECT_TRUE(UsesBt709(1280));
}

// A palette's versions give it whole however long their chain, and share what does not change.
TEST(PgsPaletteVersions, GiveEachPaletteWholeAndShareWhatDoesNotChange) {
  PgsPaletteHistory history;
  PgsPalette expected;
  history.Set(1, {235, 128, 128, 255});
  expected.entries[1] = {235, 128, 128, 255};
  const auto first = history.Version();
  EXPECT_EQ(history.Version(), first);
  history.Set(1, {235, 128, 128, 255});  // set again as it was: nothing changes
  EXPECT_EQ(history.Version(), first);
  // 2,000 steps of a fade over every entry: each version is whole, and none is far from one
  // that holds the palette whole.
  for (int step = 0; step < 2000; ++step) {
    const auto index = static_cast<uint8_t>(step % 256);
    const PgsPaletteEntry entry{static_cast<uint8_t>(16 + step % 200), 128, 128,
                                static_cast<uint8_t>(step % 255)};
    history.Set(index, entry);
    expected.entries[index] = entry;
    const auto version = history.Version();
    ASSERT_EQ(version->Whole(), expected) << "step " << step;
    EXPECT_LE(version->chainEntries(), 512u) << "step " << step;
  }
  EXPECT_EQ(first->Whole().entries[1].alpha, 255);
  EXPECT_EQ(first->Whole().entries[2], PgsPaletteEntry{});
}

constexpr uint32_t kPts = 90 * 60000;  // one minute

std::vector<uint8_t> Box(int width, int height, uint8_t index) {
  return std::vector<uint8_t>(static_cast<std::size_t>(width * height), index);
}

DiscTrack Read(const std::vector<uint8_t>& stream, Report& report, bool forcedOnly = false) {
  DiscReadOptions options;
  options.forcedOnly = forcedOnly;
  return ReadPgsStream(stream, "in.sup", options, DiscLimits{}, report);
}

// Indices 1, 2, ... count, 1, 2, ... in pixel order, and a palette of as many greys, entry i of
// luma 16 + i * step.
std::vector<uint8_t> Cycling(std::size_t pixels, int count) {
  std::vector<uint8_t> indices(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    indices[i] = static_cast<uint8_t>(1 + i % static_cast<std::size_t>(count));
  }
  return indices;
}
std::vector<PgsEntry> Greys(int count, int step) {
  std::vector<PgsEntry> palette;
  for (int i = 1; i <= count; ++i) {
    palette.push_back(
        {static_cast<uint8_t>(i), static_cast<uint8_t>(16 + i * step), 128, 128, 255});
  }
  return palette;
}

const uint8_t* Pixel(const RgbaPicture& picture, int x, int y) {
  return &picture.rgba[static_cast<std::size_t>((y * picture.width + x) * 4)];
}

TEST(PgsTrack, ShowsAPaletteFadeAsPicturesInTime) {
  PgsWriter writer;
  writer.EpochWith(kPts, 1920, 1080, {{1, 235, 128, 128, 255}}, {{100, 900, 4, 2, Box(4, 2, 1)}});
  // The same object with a dimmer palette, half a second later, then the screen cleared.
  writer.Composition(kPts + 45000, 1920, 1080, xsub::testing::kPgsNormal, true, 0, {});
  writer.Palette(kPts + 45000, 0, {{1, 235, 128, 128, 128}});
  writer.End(kPts + 45000);
  writer.Clear(kPts + 180000, 1920, 1080);
  Report report;
  const DiscTrack disc = Read(writer.bytes(), report);
  ASSERT_EQ(disc.pictures.size(), 2u);
  EXPECT_EQ(disc.frameWidth, 1920);
  EXPECT_EQ(disc.pictures[0].startMs, 60000u);
  EXPECT_EQ(disc.pictures[0].endMs, 60500u);
  EXPECT_EQ(disc.pictures[1].startMs, 60500u);
  EXPECT_EQ(disc.pictures[1].endMs, 62000u);
  const DecodedDiscPicture first = disc.decode(0, DiscPixels::kRgba);
  const DecodedDiscPicture second = disc.decode(1, DiscPixels::kRgba);
  EXPECT_EQ(first.left, 100);
  EXPECT_EQ(first.top, 900);
  EXPECT_EQ(Pixel(first.rgba, 3, 1)[3], 255);
  EXPECT_EQ(Pixel(second.rgba, 3, 1)[3], 128);
  EXPECT_EQ(Pixel(second.rgba, 0, 0)[0], 255);
}

TEST(PgsTrack, ComposesTwoObjectsIntoOnePicture) {
  PgsWriter writer;
  writer.EpochWith(kPts, 1920, 1080, {{1, 235, 128, 128, 255}, {2, 16, 128, 128, 255}},
                   {{10, 20, 2, 2, Box(2, 2, 1)}, {13, 25, 1, 1, Box(1, 1, 2)}});
  writer.Clear(kPts + 90000, 1920, 1080);
  Report report;
  const DiscTrack disc = Read(writer.bytes(), report);
  ASSERT_EQ(disc.pictures.size(), 1u);
  const DecodedDiscPicture picture = disc.decode(0, DiscPixels::kRgba);
  EXPECT_EQ(picture.left, 10);
  EXPECT_EQ(picture.top, 20);
  ASSERT_EQ(picture.rgba.width, 4);
  ASSERT_EQ(picture.rgba.height, 6);
  EXPECT_EQ(Pixel(picture.rgba, 1, 1)[0], 255);  // the first object, white
  EXPECT_EQ(Pixel(picture.rgba, 3, 5)[0], 0);    // the second, black
  EXPECT_EQ(Pixel(picture.rgba, 3, 5)[3], 255);
  EXPECT_EQ(Pixel(picture.rgba, 2, 0)[3], 0);  // between them, nothing
}

// A picture asked for as its indices alone is the one drawn as RGBA, index for index; where
// objects blend, or no entry shows nothing, it comes as RGBA.
TEST(PgsTrack, GivesTheIndicesAloneThatItDrawsBesideTheRgba) {
  using xsub::testing::PgsCrop;
  using xsub::testing::PgsPlacement;
  const std::vector<uint8_t> cycling = Cycling(10 * 4, 9);
  std::vector<PgsEntry> opaqueZero = Greys(9, 20);
  opaqueZero.push_back({0, 200, 128, 128, 255});  // entry 0 shown; 10 and on show nothing
  std::vector<PgsEntry> full;
  for (int i = 0; i < 256; ++i) full.push_back({static_cast<uint8_t>(i), 100, 128, 128, 255});
  std::vector<PgsEntry> halfOver = Greys(9, 20);
  halfOver[1].alpha = 120;  // object 1's index 2, half over object 0
  const struct {
    const char* name;
    std::vector<PgsEntry> palette;
    std::vector<PgsPlacement> placements;  // of objects 0 (10 x 4, cycling) and 1 (3 x 2 of 2)
    bool alone;
  } cases[] = {
      {"one object", Greys(9, 20), {{0, 50, 60, false, std::nullopt}}, true},
      {"columns cropped", Greys(9, 20), {{0, 50, 60, false, PgsCrop{3, 1, 4, 2}}}, true},
      {"rows cropped", Greys(9, 20), {{0, 50, 60, false, PgsCrop{0, 1, 10, 2}}}, true},
      {"two apart", Greys(9, 20), {{0, 50, 60, false, {}}, {1, 70, 70, false, {}}}, true},
      {"entry 0 shown", opaqueZero, {{0, 50, 60, false, {}}, {1, 70, 70, false, {}}}, true},
      {"opaque over", Greys(9, 20), {{0, 50, 60, false, {}}, {1, 52, 61, false, {}}}, true},
      {"the same twice", Greys(9, 20), {{0, 50, 60, false, {}}, {0, 50, 70, false, {}}}, true},
      {"half over", halfOver, {{0, 50, 60, false, {}}, {1, 52, 61, false, {}}}, false},
      {"no entry shows nothing", full, {{0, 50, 60, false, {}}}, false},
  };
  for (const auto& c : cases) {
    PgsWriter writer;
    writer.Composition(kPts, 720, 576, xsub::testing::kPgsEpochStart, false, 0, c.placements);
    writer.Palette(kPts, 0, c.palette);
    writer.Object(kPts, 0, 10, 4, xsub::testing::EncodePgsRle(cycling, 10, 4));
    writer.Object(kPts, 1, 3, 2, xsub::testing::EncodePgsRle(Box(3, 2, 2), 3, 2));
    writer.End(kPts);
    Report report;
    const DiscTrack disc = Read(writer.bytes(), report);
    ASSERT_EQ(disc.pictures.size(), 1u) << c.name;
    const DecodedDiscPicture drawn = disc.decode(0, DiscPixels::kRgba);
    const DecodedDiscPicture alone = disc.decode(0, DiscPixels::kPalettedAlone);
    EXPECT_EQ(alone.left, drawn.left) << c.name;
    EXPECT_EQ(alone.top, drawn.top) << c.name;
    EXPECT_EQ(alone.rgba.width, drawn.rgba.width) << c.name;
    EXPECT_EQ(alone.rgba.height, drawn.rgba.height) << c.name;
    EXPECT_EQ(alone.rgba.rgba.empty(), c.alone) << c.name;
    ASSERT_EQ(alone.rgba.paletted.has_value(), drawn.rgba.paletted.has_value()) << c.name;
    if (!c.alone) {
      EXPECT_EQ(alone.rgba.rgba, drawn.rgba.rgba) << c.name;
    } else {
      ASSERT_TRUE(alone.rgba.paletted) << c.name;
      EXPECT_EQ(alone.rgba.paletted->indices, drawn.rgba.paletted->indices) << c.name;
      EXPECT_EQ(alone.rgba.paletted->palette, drawn.rgba.paletted->palette) << c.name;
    }
  }
}

TEST(PgsTrack, ShowsTheCroppedAreaOfAnObjectWhereTheCompositionSays) {
  const std::vector<uint8_t> indices = Cycling(10 * 4, 10);
  const std::vector<PgsEntry> palette = Greys(10, 20);
  PgsWriter writer;
  writer.Composition(kPts, 720, 576, xsub::testing::kPgsEpochStart, false, 0,
                     {{0, 50, 60, false, xsub::testing::PgsCrop{3, 1, 4, 2}}});
  writer.Palette(kPts, 0, palette);
  writer.Object(kPts, 0, 10, 4, xsub::testing::EncodePgsRle(indices, 10, 4), 7);
  writer.End(kPts);
  Report report;
  const DiscTrack disc = Read(writer.bytes(), report);
  ASSERT_EQ(disc.pictures.size(), 1u);
  const DecodedDiscPicture picture = disc.decode(0, DiscPixels::kRgba);
  EXPECT_EQ(picture.left, 50);
  EXPECT_EQ(picture.rgba.width, 4);
  EXPECT_EQ(picture.rgba.height, 2);
  // Column 3 of the object holds index 4, whose luma is 96: (96 - 16) / 219 of white.
  EXPECT_EQ(Pixel(picture.rgba, 0, 0)[0], PgsEntryColor({96, 128, 128, 255}, false)[0]);
  EXPECT_EQ(Pixel(picture.rgba, 3, 1)[0], PgsEntryColor({156, 128, 128, 255}, false)[0]);
  // Nothing ends it: it stays the capped time.
  EXPECT_EQ(disc.pictures[0].endMs - disc.pictures[0].startMs, kOpenEndCapMs);
}

TEST(PgsTrack, KeepsOnlyForcedObjectsWhenAsked) {
  PgsWriter writer;
  writer.EpochWith(kPts, 1920, 1080, {{1, 235, 128, 128, 255}}, {{0, 0, 2, 2, Box(2, 2, 1)}});
  writer.EpochWith(kPts + 90000, 1920, 1080, {{1, 235, 128, 128, 255}},
                   {{0, 0, 2, 2, Box(2, 2, 1), true}});
  writer.Clear(kPts + 180000, 1920, 1080);
  Report report;
  const DiscTrack all = Read(writer.bytes(), report);
  ASSERT_EQ(all.pictures.size(), 2u);
  EXPECT_FALSE(all.pictures[0].forced);
  EXPECT_TRUE(all.pictures[1].forced);
  const DiscTrack forced = Read(writer.bytes(), report, true);
  ASSERT_EQ(forced.pictures.size(), 1u);
  EXPECT_EQ(forced.pictures[0].startMs, 61000u);
}

TEST(PgsTrack, AnAcquisitionPointThatRepeatsTheScreenDoesNotSplitThePicture) {
  PgsWriter writer;
  writer.EpochWith(kPts, 1920, 1080, {{1, 235, 128, 128, 255}}, {{5, 5, 2, 2, Box(2, 2, 1)}});
  writer.Composition(kPts + 9000, 1920, 1080, xsub::testing::kPgsAcquisition, false, 0,
                     {{0, 5, 5, false, std::nullopt}});
  writer.Palette(kPts + 9000, 0, {{1, 235, 128, 128, 255}});
  writer.Object(kPts + 9000, 0, 2, 2, xsub::testing::EncodePgsRle(Box(2, 2, 1), 2, 2));
  writer.End(kPts + 9000);
  writer.Clear(kPts + 90000, 1920, 1080);
  Report report;
  const DiscTrack disc = Read(writer.bytes(), report);
  ASSERT_EQ(disc.pictures.size(), 1u);
  EXPECT_EQ(disc.pictures[0].endMs, 61000u);
}

TEST(PgsTrack, Reads4KStreams) {
  PgsWriter writer;
  writer.EpochWith(kPts, 3840, 2160, {{1, 235, 128, 128, 255}},
                   {{0, 2000, 3840, 100, Box(3840, 100, 1)}});
  writer.Clear(kPts + 90000, 3840, 2160);
  Report report;
  const DiscTrack disc = Read(writer.bytes(), report);
  ASSERT_EQ(disc.pictures.size(), 1u);
  EXPECT_EQ(disc.frameWidth, 3840);
  EXPECT_EQ(disc.frameHeight, 2160);
  const DecodedDiscPicture picture = disc.decode(0, DiscPixels::kRgba);
  EXPECT_EQ(picture.rgba.width, 3840);
  EXPECT_EQ(Pixel(picture.rgba, 3839, 99)[3], 255);
}

// The limit counts every picture, palette-only repeats too, at what decoding it costs: the
// object's whole area where a crop shows less of it.
TEST(PgsTrack, RefusesAStreamWhosePicturesHoldMoreThanTheLimit) {
  const struct {
    const char* name;
    std::function<void(PgsWriter&)> write;
    uint64_t pixels;  // that the pictures hold
    const char* refusedAt;
  } cases[] = {
      {"an 8 x 8 object shown again by three palette updates",
       [](PgsWriter& w) {
         w.EpochWith(kPts, 720, 480, {{1, 235, 128, 128, 255}}, {{0, 0, 8, 8, Box(8, 8, 1)}});
         for (uint32_t step = 1; step <= 3; ++step) {
           w.Composition(kPts + step * 9000, 720, 480, xsub::testing::kPgsNormal, true, 0, {});
           w.Palette(kPts + step * 9000, 0, {{1, 235, 128, 128, static_cast<uint8_t>(255 - step)}});
           w.End(kPts + step * 9000);
         }
       },
       256, "display set 4: the pictures so far hold 256 pixels"},
      {"a 1 x 1 crop of a 16 x 16 object, shown twice",
       [](PgsWriter& w) {
         for (uint32_t set = 0; set < 2; ++set) {
           const uint32_t pts = kPts + set * 9000;
           w.Composition(pts, 720, 480, xsub::testing::kPgsEpochStart, false, 0,
                         {{0, 5, 5, false, xsub::testing::PgsCrop{3, 3, 1, 1}}});
           w.Palette(pts, 0, {{1, 235, 128, 128, static_cast<uint8_t>(255 - set)}});
           w.Object(pts, 0, 16, 16, xsub::testing::EncodePgsRle(Box(16, 16, 1), 16, 16));
           w.End(pts);
         }
       },
       512, "display set 2: the pictures so far hold 512 pixels"},
  };
  for (const auto& c : cases) {
    PgsWriter writer;
    c.write(writer);
    DiscLimits limits;
    limits.maxTrackPixels = c.pixels - 1;
    Report report;
    try {
      ReadPgsStream(writer.bytes(), "in.sup", {}, limits, report);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const TrackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.refusedAt), std::string::npos)
          << c.name << ": " << error.what();
    }
    limits.maxTrackPixels = c.pixels;
    EXPECT_NO_THROW(ReadPgsStream(writer.bytes(), "in.sup", {}, limits, report)) << c.name;
  }
}

TEST(PgsTrack, RefusesAStreamOfMorePicturesThanATrackHolds) {
  PgsWriter writer;
  std::vector<std::size_t> offsets;
  for (uint32_t set = 0; set < 4; ++set) {
    offsets.push_back(writer.bytes().size());
    writer.EpochWith(kPts + set * 9000, 720, 480, {{1, 235, 128, 128, 255}},
                     {{static_cast<uint16_t>(set), 0, 2, 2, Box(2, 2, 1)}});
  }
  DiscLimits limits;
  limits.maxPictures = 3;
  Report report;
  report.keepGoing = true;  // the limit is the whole stream's, not one set's
  try {
    ReadPgsStream(writer.bytes(), "in.sup", {}, limits, report);
    ADD_FAILURE() << "not refused";
  } catch (const TrackError& error) {
    // The fourth picture is planned when nothing ends it, at the stream's end.
    EXPECT_EQ(std::string(error.what()),
              "in.sup: byte " + std::to_string(offsets[3]) +
                  ", 00:01:00.300: display set 4: the stream holds more than the 3 pictures a "
                  "track may");
  }
  limits.maxPictures = 4;
  EXPECT_EQ(ReadPgsStream(writer.bytes(), "in.sup", {}, limits, report).pictures.size(), 4u);
}

// Two windows may show two crops of one object: it is decoded once, and each crop drawn where
// its window puts it.
TEST(PgsTrack, ShowsTwoCropsOfOneObject) {
  const std::vector<uint8_t> indices = Cycling(6 * 2, 6);
  const std::vector<PgsEntry> palette = Greys(6, 30);
  PgsWriter writer;
  writer.Composition(kPts, 1920, 1080, xsub::testing::kPgsEpochStart, false, 0,
                     {{0, 10, 10, false, xsub::testing::PgsCrop{0, 0, 2, 2}},
                      {0, 20, 11, false, xsub::testing::PgsCrop{4, 1, 2, 1}}});
  writer.Palette(kPts, 0, palette);
  writer.Object(kPts, 0, 6, 2, xsub::testing::EncodePgsRle(indices, 6, 2));
  writer.End(kPts);
  Report report;
  const DiscTrack disc = Read(writer.bytes(), report);
  ASSERT_EQ(disc.pictures.size(), 1u);
  const DecodedDiscPicture picture = disc.decode(0, DiscPixels::kRgba);
  EXPECT_EQ(picture.left, 10);
  EXPECT_EQ(picture.top, 10);
  ASSERT_EQ(picture.rgba.width, 12);
  ASSERT_EQ(picture.rgba.height, 2);
  const auto luma = [](int index) {
    return PgsEntryColor({static_cast<uint8_t>(16 + index * 30), 128, 128, 255}, true)[0];
  };
  EXPECT_EQ(Pixel(picture.rgba, 0, 0)[0], luma(1));
  EXPECT_EQ(Pixel(picture.rgba, 1, 1)[0], luma(2));  // row 1 starts at index 6 % 6 + 1
  EXPECT_EQ(Pixel(picture.rgba, 10, 1)[0], luma(5));
  EXPECT_EQ(Pixel(picture.rgba, 11, 1)[0], luma(6));
  EXPECT_EQ(Pixel(picture.rgba, 10, 0)[3], 0);  // above the second crop, nothing
  EXPECT_EQ(Pixel(picture.rgba, 5, 0)[3], 0);   // between them, nothing
}

// Rips and samples often begin inside a display set or an epoch: what comes before the first
// composition, and the sets before the first epoch start that show what came before the cut,
// are passed over with one note, and every picture after them is shown.
TEST(PgsTrack, SkipsWhatComesBeforeTheStreamsFirstStartWithOneNote) {
  const struct {
    const char* name;
    std::function<void(PgsWriter&)> before;
    const char* note;
  } cases[] = {
      {"an end segment", [](PgsWriter& w) { w.End(kPts - 9000); },
       "in.sup: 1 segment before the first composition (bytes 0 to 12) skipped: the stream "
       "begins inside a display set"},
      {"a set showing an object of the epoch before the cut",
       [](PgsWriter& w) {
         w.Composition(kPts - 9000, 1920, 1080, xsub::testing::kPgsNormal, false, 0,
                       {{7, 0, 0, false, {}}});
         w.End(kPts - 9000);
       },
       "in.sup: display set 1 (from byte 0), before the first epoch start, shows objects or "
       "palettes never defined and is skipped: the stream begins inside an epoch"},
      {"two sets showing a palette of the epoch before the cut",
       [](PgsWriter& w) {
         for (uint32_t set = 0; set < 2; ++set) {
           w.Composition(kPts - 9000 + set, 1920, 1080, xsub::testing::kPgsNormal, true, 3,
                         {{0, 0, 0, false, {}}});
           w.Object(kPts - 9000 + set, 0, 2, 1, xsub::testing::EncodePgsRle(Box(2, 1, 1), 2, 1));
           w.End(kPts - 9000 + set);
         }
       },
       "in.sup: display sets 1 to 2 (from byte 0), before the first epoch start, show objects or "
       "palettes never defined and are skipped: the stream begins inside an epoch"},
      {"a palette, an object and an end segment",
       [](PgsWriter& w) {
         w.Palette(kPts - 9000, 0, {{1, 16, 128, 128, 255}});
         w.Object(kPts - 9000, 0, 2, 1, xsub::testing::EncodePgsRle(Box(2, 1, 1), 2, 1));
         w.End(kPts - 9000);
       },
       "in.sup: 3 segments before the first composition (bytes 0 to 60) skipped: the stream "
       "begins inside a display set"},
  };
  for (const auto& c : cases) {
    PgsWriter writer;
    c.before(writer);
    writer.EpochWith(kPts, 1920, 1080, {{1, 235, 128, 128, 255}}, {{0, 0, 2, 2, Box(2, 2, 1)}});
    writer.Clear(kPts + 90000, 1920, 1080);
    Report report;
    const DiscTrack disc = Read(writer.bytes(), report);
    EXPECT_EQ(disc.pictures.size(), 1u) << c.name;
    EXPECT_EQ(report.notes, std::vector<std::string>{c.note}) << c.name;
    EXPECT_EQ(disc.decode(0, DiscPixels::kRgba).rgba.width, 2) << c.name;
  }
}

// A stream read a piece at a time, however its pieces cut its segments, gives the pictures and
// the faults that it gives whole in memory.
TEST(PgsTrack, ReadsAStreamInPiecesAsItReadsItWhole) {
  std::vector<uint8_t> sample = xsub::testing::SamplePgs();
  std::vector<uint8_t> cut = sample;
  cut.resize(cut.size() - 20);  // inside the last set
  for (const std::vector<uint8_t>* stream : {&sample, &cut}) {
    Report wholeReport;
    wholeReport.keepGoing = true;
    const DiscTrack whole = ReadPgsStream(*stream, "in.sup", {}, DiscLimits{}, wholeReport);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      std::size_t at = 0;
      const auto read = [&](uint8_t* out, std::size_t count) {
        const std::size_t give = std::min({count, piece, stream->size() - at});
        std::copy_n(stream->begin() + static_cast<std::ptrdiff_t>(at), give, out);
        at += give;
        return give;
      };
      Report report;
      report.keepGoing = true;
      const DiscTrack pieces = ReadPgsPieces(read, "in.sup", {}, DiscLimits{}, report);
      const std::string name =
          std::to_string(stream->size()) + " bytes in pieces of " + std::to_string(piece);
      ASSERT_EQ(pieces.pictures.size(), whole.pictures.size()) << name;
      ASSERT_EQ(report.problems.size(), wholeReport.problems.size()) << name;
      for (std::size_t i = 0; i < report.problems.size(); ++i) {
        EXPECT_EQ(report.problems[i].Text(), wholeReport.problems[i].Text()) << name;
      }
      for (std::size_t i = 0; i < whole.pictures.size(); ++i) {
        EXPECT_EQ(pieces.pictures[i].startMs, whole.pictures[i].startMs) << name;
        EXPECT_EQ(pieces.pictures[i].source.position, whole.pictures[i].source.position) << name;
        EXPECT_EQ(pieces.decode(i, DiscPixels::kRgba).rgba.rgba,
                  whole.decode(i, DiscPixels::kRgba).rgba.rgba)
            << name << ", " << i;
      }
    }
  }
}

// Notes on a disc's picture name where it is in the stream, as its faults do.
TEST(PgsTrack, NamesEachPictureByItsByteOffsetAndTime) {
  PgsWriter writer;
  writer.EpochWith(kPts, 1920, 1080, {{1, 235, 128, 128, 255}}, {{0, 0, 2, 2, Box(2, 2, 1)}});
  const std::size_t second = writer.bytes().size();
  writer.EpochWith(kPts + 90000, 1920, 1080, {{1, 235, 128, 128, 255}},
                   {{4, 0, 2, 2, Box(2, 2, 1)}});
  Report report;
  const DiscTrack disc = Read(writer.bytes(), report);
  ASSERT_EQ(disc.pictures.size(), 2u);
  EXPECT_EQ(Problem(disc.pictures[0].source, "said").Text(), "in.sup: byte 0, 00:01:00.000: said");
  EXPECT_EQ(Problem(disc.pictures[1].source, "said").Text(),
            "in.sup: byte " + std::to_string(second) + ", 00:01:01.000: said");
}

}  // namespace
}  // namespace xsub::track
