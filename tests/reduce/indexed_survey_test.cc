// The survey of a picture of palette indices counts what the RGBA survey counts for the same
// picture drawn, entry for entry: histogram and gradient sums, interior pixels, transparent
// sides and neighbour pairs in the order met, on rows of many stretches, rows repeated, shared
// colours and the widest rows a packet holds.
#include "reduce/indexed_survey.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace xsub::reduce {
namespace {

using Entry = std::array<uint8_t, 4>;

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::vector<Entry> palette;
};

// Rows of random stretches of entries of a palette with two transparent entries and white
// twice; each row given one to four times when repeated.
Picture RandomStretches(uint32_t seed, int32_t width, int32_t rows, bool repeated) {
  std::mt19937 random(seed);
  Picture picture{width, 0, {}, {}};
  picture.palette = {{0, 0, 0, 0},         {255, 255, 255, 255}, {0, 0, 0, 255},
                     {255, 255, 255, 255}, {200, 40, 40, 140},   {70, 0, 0, 0},
                     {0, 154, 255, 255}};
  std::vector<uint8_t> row(static_cast<std::size_t>(width));
  for (int32_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < row.size();) {
      const auto index = static_cast<uint8_t>(random() % picture.palette.size());
      for (std::size_t end = std::min(row.size(), x + random() % 9 + 1); x < end; ++x) {
        row[x] = index;
      }
    }
    for (uint32_t copies = repeated ? random() % 4 + 1 : 1; copies > 0; --copies) {
      picture.indices.insert(picture.indices.end(), row.begin(), row.end());
      ++picture.height;
    }
  }
  return picture;
}

void ExpectSameSurvey(const Picture& picture, const std::string& name) {
  std::vector<uint8_t> rgba;
  for (const uint8_t index : picture.indices) {
    rgba.insert(rgba.end(), picture.palette[index].begin(), picture.palette[index].end());
  }
  Stretches stretches;
  const PictureSurvey drawn = SurveyRgba(
      {rgba.data(), picture.width, picture.height, static_cast<std::size_t>(picture.width) * 4},
      stretches);
  PictureSurvey indexed;
  std::array<uint32_t, 256> entryOfIndex{};
  ASSERT_EQ(SurveyIndexed({picture.indices.data(), picture.width, picture.height,
                           static_cast<std::size_t>(picture.width), picture.palette},
                          indexed, entryOfIndex),
            std::nullopt)
      << name;
  const std::vector<HistogramEntry>& want = drawn.histogram.entries();
  const std::vector<HistogramEntry>& got = indexed.histogram.entries();
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t e = 0; e < want.size(); ++e) {
    EXPECT_EQ(got[e].key, want[e].key) << name << ", entry " << e;
    EXPECT_EQ(got[e].count, want[e].count) << name << ", entry " << e;
    EXPECT_EQ(got[e].gradientSum, want[e].gradientSum) << name << ", entry " << e;
    EXPECT_EQ(got[e].gradientSquares, want[e].gradientSquares) << name << ", entry " << e;
  }
  EXPECT_EQ(indexed.histogram.pixels(), drawn.histogram.pixels()) << name;
  EXPECT_EQ(indexed.interior, drawn.interior) << name;
  EXPECT_EQ(indexed.transparentSides, drawn.transparentSides) << name;
  ASSERT_EQ(indexed.pairs.size(), drawn.pairs.size()) << name;
  for (std::size_t p = 0; p < drawn.pairs.size(); ++p) {
    EXPECT_EQ(indexed.pairs[p].low, drawn.pairs[p].low) << name << ", pair " << p;
    EXPECT_EQ(indexed.pairs[p].high, drawn.pairs[p].high) << name << ", pair " << p;
    EXPECT_EQ(indexed.pairs[p].sides, drawn.pairs[p].sides) << name << ", pair " << p;
  }
}

TEST(IndexedSurvey, CountsWhatTheRgbaSurveyCounts) {
  ExpectSameSurvey(RandomStretches(1, 97, 31, false), "stretches");
  ExpectSameSurvey(RandomStretches(2, 97, 31, true), "rows repeated");
  ExpectSameSurvey(RandomStretches(3, 301, 1, false), "one row");
  ExpectSameSurvey(RandomStretches(4, 1, 40, true), "one column");
  ExpectSameSurvey(RandomStretches(5, 613, 4, true), "long rows");
}

// Rows alike in white but for gaps, as wide as a packet holds: the survey packs the sums of
// the gradient behind a value two to a word and moves them into its entry every 257 rows of
// this width, before 32 bits could overflow; the sums come out whole across that.
TEST(IndexedSurvey, CountsTheWidestRowsAcrossTheMovesOfItsSums) {
  Picture picture{kMaxSide, 258, {}, {{0, 0, 0, 0}, {255, 255, 255, 255}, {9, 9, 9, 255}}};
  picture.indices.assign(static_cast<std::size_t>(kMaxSide) * 258, 1);
  for (std::size_t x = 0; x < static_cast<std::size_t>(kMaxSide); x += 5) picture.indices[x] = 0;
  picture.indices[static_cast<std::size_t>(kMaxSide) * 130 + 7] = 2;
  ExpectSameSurvey(picture, "65535 x 258");
}

}  // namespace
}  // namespace xsub::reduce
