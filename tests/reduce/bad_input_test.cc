// Images that cannot be reduced are refused with a code that names why, by every entry point
// that reads pixels; images with nothing to read give a clear "nothing to show".
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

// Some cases below declare far more pixels than these 64 bytes hold, such as 65536 x 1, so a
// refusal has to come from the declared fields before any pixel is read.
const uint8_t kSomePixels[64] = {};

// Each case breaks one rule and keeps the others, so the expected code is unambiguous: 3 pixels of
// 4 bytes need a stride of 12, and 11 is refused.
TEST(ReduceBadInput, RefusesWhatCannotBeRead) {
  const struct {
    const char* name;
    Image image;
    Errc code;
  } cases[] = {
      {"negative width", {kSomePixels, -1, 2, 16}, Errc::kNegativeSize},
      {"negative height", {kSomePixels, 2, -1, 16}, Errc::kNegativeSize},
      {"width above 65535", {kSomePixels, 65536, 1, 65536 * 4}, Errc::kSizeTooLarge},
      {"height above 65535", {kSomePixels, 1, 65536, 4}, Errc::kSizeTooLarge},
      {"a stride one byte short of the row", {kSomePixels, 3, 2, 11}, Errc::kStrideTooSmall},
      {"a stride of 0", {kSomePixels, 1, 1, 0}, Errc::kStrideTooSmall},
      {"no pixel data", {nullptr, 2, 2, 8}, Errc::kMissingPixels},
  };
  // For the 65536-pixel cases 64 indices are too few, yet the size error is still expected: the
  // image is checked before the indices.
  const std::vector<uint8_t> indices(64, 0);
  for (const auto& c : cases) {
    const Result<Reduction> reduced = Reduce(c.image);
    ASSERT_FALSE(reduced.ok()) << c.name;
    EXPECT_EQ(reduced.error().code, c.code) << c.name << ": " << reduced.error().message;
    EXPECT_FALSE(reduced.error().message.empty()) << c.name;

    // A new palette for each case keeps one refused Add from influencing the next.
    SharedPalette shared;
    const Result<std::monostate> added = shared.Add(c.image);
    ASSERT_FALSE(added.ok()) << c.name;
    EXPECT_EQ(added.error().code, c.code) << c.name;

    const Result<Score> score = ScoreReduction(c.image, indices, Palette{});
    ASSERT_FALSE(score.ok()) << c.name;
    EXPECT_EQ(score.error().code, c.code) << c.name;
  }
}

// A zero dimension takes precedence over the pointer and stride checks: 5 x 0 with stride 0
// succeeds, though one row of that width would need 20 bytes. The size comes back as given, not
// normalised to 0 x 0.
TEST(ReduceBadInput, ZeroSizeShowsNothingAndReadsNothing) {
  const struct {
    const char* name;
    Image image;
  } cases[] = {
      {"0 x 0 without pixels", {nullptr, 0, 0, 0}},
      {"0 wide, 5 high", {nullptr, 0, 5, 0}},
      {"5 wide, 0 high, stride too small", {nullptr, 5, 0, 0}},
  };
  for (const auto& c : cases) {
    const Result<Reduction> reduced = Reduce(c.image);
    ASSERT_TRUE(reduced.ok()) << c.name << ": " << reduced.error().message;
    EXPECT_TRUE(reduced->nothingToShow) << c.name;
    EXPECT_TRUE(reduced->indices.empty()) << c.name;
    EXPECT_EQ(reduced->width, c.image.width) << c.name;
    EXPECT_EQ(reduced->height, c.image.height) << c.name;
    EXPECT_TRUE(PackTwoPerByte(*reduced).empty()) << c.name;
  }
}

TEST(ReduceBadInput, TakesTheLargestWidthAPacketHolds) {
  std::vector<uint8_t> row(std::size_t{65535} * 4, 0);
  // Byte 3 is the first pixel's alpha. Every other pixel keeps alpha 0 and so takes index 0, while
  // the only visible colour gets index 1.
  row[3] = 255;  // one opaque black pixel at the left
  const Result<Reduction> reduced = Reduce({row.data(), 65535, 1, row.size()});
  ASSERT_TRUE(reduced.ok()) << reduced.error().message;
  EXPECT_EQ(reduced->indices.size(), 65535u);
  EXPECT_EQ(reduced->indices[0], 1);
  EXPECT_EQ(reduced->indices[65534], 0);
}

// The image itself is valid, so the error can only come from the indices: one index for two
// pixels, then the value 4, above the highest index, 3.
TEST(ReduceBadInput, ScoreRefusesIndicesThatDoNotFit) {
  const uint8_t pixels[8] = {255, 255, 255, 255, 0, 0, 0, 0};
  const Image image{pixels, 2, 1, 8};
  const std::vector<uint8_t> tooFew = {1};
  const std::vector<uint8_t> aboveThree = {1, 4};
  for (const auto& indices : {tooFew, aboveThree}) {
    const Result<Score> score = ScoreReduction(image, indices, Palette{});
    ASSERT_FALSE(score.ok());
    EXPECT_EQ(score.error().code, Errc::kBadIndices) << score.error().message;
  }
}

}  // namespace
}  // namespace xsub::reduce
