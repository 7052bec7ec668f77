#include "common/color.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>

namespace xsub::common {
namespace {

using Rgb = std::array<uint8_t, 3>;

TEST(CommonColor, ReadsRrggbbWithAnOptionalHash) {
  const struct {
    std::string_view text;
    std::optional<Rgb> color;
  } cases[] = {
      {"FF8000", Rgb{0xFF, 0x80, 0x00}},
      {"#ff8000", Rgb{0xFF, 0x80, 0x00}},
      {"0a0B0c", Rgb{0x0A, 0x0B, 0x0C}},
      {"FF800", std::nullopt},
      {"FF80000", std::nullopt},
      {"##FF8000", std::nullopt},
      {"FF80G0", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {" FF8000", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseRrggbb(c.text), c.color) << c.text;
}

TEST(CommonColor, ReadsFourChannelsOnlyWhenFourAreWritten) {
  EXPECT_EQ(ParseHexChannels<4>("#11223380"), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x80}));
  EXPECT_EQ(ParseHexChannels<4>("112233"), std::nullopt);
  EXPECT_EQ(ParseHexChannels<3>("11223380"), std::nullopt);
}

TEST(CommonColor, WritesRrggbbInTheCaseAsked) {
  EXPECT_EQ(FormatRrggbb({0xAB, 0x0C, 0xFF}, HexCase::kUpper), "AB0CFF");
  EXPECT_EQ(FormatRrggbb({0xAB, 0x0C, 0xFF}, HexCase::kLower, "#"), "#ab0cff");
}

TEST(CommonColor, MeasuresSquaredDistanceOverThreeChannels) {
  EXPECT_EQ(SquaredDistance(Rgb{0, 0, 0}, Rgb{255, 255, 255}), 3 * 255 * 255);
  EXPECT_EQ(SquaredDistance(Rgb{10, 20, 30}, Rgb{13, 16, 30}), 25);
  EXPECT_EQ(SquaredDistance(Rgb{7, 7, 7}, Rgb{7, 7, 7}), 0);
  // Wider values and a fourth channel, which is not counted.
  EXPECT_EQ(SquaredDistance(std::array<int64_t, 3>{-100000, 0, 0}, std::array<int64_t, 3>{}),
            int64_t{10000000000});
  EXPECT_EQ(
      SquaredDistance(std::array<uint8_t, 4>{1, 1, 1, 0}, std::array<uint8_t, 4>{1, 1, 1, 255}), 0);
}

}  // namespace
}  // namespace xsub::common
