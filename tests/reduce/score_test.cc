#include <gtest/gtest.h>

#include <cmath>

#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

TEST(Score, WhiteShownAsBlackIsZeroDecibels) {
  // 255 off in every channel over every background: mean squared error 255^2.
  const uint8_t pixels[8] = {255, 255, 255, 255, 0, 0, 0, 0};
  const std::vector<uint8_t> indices = {1, 0};
  const Result<Score> score = ScoreReduction({pixels, 2, 1, 8}, indices, Palette{});
  ASSERT_TRUE(score.ok());
  EXPECT_EQ(score->pixels, 1u);  // the pixel transparent in both is left out
  for (const double error : score->meanSquaredError) EXPECT_DOUBLE_EQ(error, 255.0 * 255.0);
  EXPECT_NEAR(score->psnr, 0.0, 1e-9);
  EXPECT_NEAR(score->worstPsnr, 0.0, 1e-9);
}

TEST(Score, BlackDroppedErrsByEachBackground) {
  // Opaque black shown as transparent errs by the background itself: 0 over black, 255 over
  // white, 128 over grey, and over the gradient its first colour (20, 40, 160), a mean of
  // (400 + 1600 + 25600) / 3 = 9200. Averaged: (0 + 65025 + 16384 + 9200) / 4 = 22652.25.
  const uint8_t pixels[4] = {0, 0, 0, 255};
  const std::vector<uint8_t> indices = {0};
  const Result<Score> score = ScoreReduction({pixels, 1, 1, 4}, indices, Palette{});
  ASSERT_TRUE(score.ok());
  EXPECT_DOUBLE_EQ(score->meanSquaredError[0], 0.0);
  EXPECT_DOUBLE_EQ(score->meanSquaredError[1], 65025.0);
  EXPECT_DOUBLE_EQ(score->meanSquaredError[2], 16384.0);
  EXPECT_DOUBLE_EQ(score->meanSquaredError[3], 9200.0);
  EXPECT_NEAR(score->psnr, 10 * std::log10(65025.0 / 22652.25), 1e-9);  // 4.58 dB
  EXPECT_NEAR(score->worstPsnr, 0.0, 1e-9);
}

TEST(Score, AnExactReductionIsPerfect) {
  const uint8_t pixels[8] = {9, 8, 7, 255, 0, 0, 0, 0};
  const std::vector<uint8_t> indices = {2, 0};
  const Palette colors = {Color{0, 0, 0}, Color{9, 8, 7}, Color{0, 0, 0}};
  const Result<Score> score = ScoreReduction({pixels, 2, 1, 8}, indices, colors);
  ASSERT_TRUE(score.ok());
  EXPECT_EQ(score->psnr, kPerfectPsnr);
  EXPECT_EQ(score->worstPsnr, kPerfectPsnr);
}

}  // namespace
}  // namespace xsub::reduce
