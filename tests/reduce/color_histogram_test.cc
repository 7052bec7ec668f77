// The histogram of distinct values stays bounded on images of photo-like colour.
#include "reduce/color_histogram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "reduce/picture_survey.h"
#include "rgba_fixture.h"

namespace xsub::reduce {
namespace {

using test::RgbaImage;

std::vector<uint32_t> EntryOfEachShownPixel(const Stretches& stretches) {
  std::vector<uint32_t> entries;
  for (const Stretch& stretch : stretches.all)
    entries.insert(entries.end(), stretch.length, stretch.entry);
  return entries;
}

TEST(ColorHistogram, KeepsEveryValueOfASubtitleExactly) {
  const RgbaImage image = RgbaImage::Draw({"wwkk..", "wwkk.s"}, {{'w', {255, 255, 255, 255}},
                                                                 {'k', {16, 16, 16, 255}},
                                                                 {'s', {16, 16, 16, 96}},
                                                                 {'.', {0, 0, 0, 0}}});
  Stretches stretches;
  const ColorHistogram histogram = SurveyRgba(image.View(), stretches).histogram;
  const std::vector<uint32_t> positions = EntryOfEachShownPixel(stretches);
  EXPECT_EQ(histogram.mergedBits(), 0u);
  ASSERT_EQ(histogram.entries().size(), 3u);
  EXPECT_EQ(histogram.entries()[0].key, 0xFFFFFFFFu);
  EXPECT_EQ(histogram.entries()[1].key, 0x101010FFu);
  EXPECT_EQ(histogram.entries()[2].key, 0x10101060u);
  EXPECT_EQ(positions, (std::vector<uint32_t>{0, 0, 1, 1, 0, 0, 1, 1, 2}));
}

TEST(ColorHistogram, MergesNeighbouringColoursBeyondItsBound) {
  // 1024 x 512 pixels of distinct colours: twice the entries the histogram keeps exactly, so it
  // merges the lowest bit of each channel once, into buckets of 2 x 2 x 2 values.
  constexpr int32_t kWidth = 1024, kHeight = 512;
  RgbaImage image(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t n = static_cast<uint32_t>(y * kWidth + x);
      image.Set(x, y,
                {static_cast<uint8_t>(n >> 11), static_cast<uint8_t>(n >> 3),
                 static_cast<uint8_t>(n << 5 | (n >> 8 & 0x1F)), 255});
    }
  }
  Stretches stretches;
  const ColorHistogram histogram = SurveyRgba(image.View(), stretches).histogram;
  const std::vector<uint32_t> positions = EntryOfEachShownPixel(stretches);
  EXPECT_EQ(histogram.mergedBits(), 1u);
  EXPECT_LE(histogram.entries().size(), kMaxHistogramEntries);
  uint64_t counted = 0;
  for (const HistogramEntry& entry : histogram.entries()) counted += entry.count;
  EXPECT_EQ(counted, uint64_t{kWidth} * kHeight);
  // Each pixel's entry is the bucket of its own colour, standing at the bucket's middle.
  ASSERT_EQ(positions.size(), std::size_t{kWidth} * kHeight);
  for (const std::size_t pixel : {std::size_t{0}, std::size_t{1}, std::size_t{123457}}) {
    const uint32_t n = static_cast<uint32_t>(pixel);
    const uint32_t r = (n >> 11) & 0xFF, g = (n >> 3) & 0xFF, b = (n << 5 | (n >> 8 & 0x1F)) & 0xFF;
    const uint32_t bucket =
        ((r & 0xFE) | 1) << 24 | ((g & 0xFE) | 1) << 16 | ((b & 0xFE) | 1) << 8 | 0xFF;
    EXPECT_EQ(histogram.entries()[positions[pixel]].key, bucket) << pixel;
  }
}

}  // namespace
}  // namespace xsub::reduce
