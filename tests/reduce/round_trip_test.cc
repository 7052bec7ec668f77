// A reduction encodes into a packet that draws back every index, through libxsub's own header.
#include <gtest/gtest.h>

#include "rgba_fixture.h"
#include "xsub.hpp"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using test::RgbaImage;

TEST(ReduceRoundTrip, EncodedPacketDrawsBackEveryIndex) {
  // An odd width, so the packed pixels of one row run into the next byte.
  RgbaImage image(13, 6);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 13; ++x) {
      const auto level = static_cast<uint8_t>(x * 19);
      const auto alpha = static_cast<uint8_t>((x + y) % 4 == 0 ? 0 : 60 + y * 39);
      image.Set(x, y, {level, static_cast<uint8_t>(255 - level), 90, alpha});
    }
  }
  const Result<Reduction> reduced = Reduce(image.View());
  ASSERT_TRUE(reduced.ok());
  const std::vector<uint8_t> packed = PackTwoPerByte(*reduced);
  const xsub::Result<xsub::Packet> packet =
      xsub::Encode(packed, {0, 0, 13, 6}, reduced->colors, {0, 1000});
  ASSERT_TRUE(packet.ok()) << packet.error().message;
  const xsub::Result<xsub::Header> header = xsub::ParseHeader(packet->bytes());
  ASSERT_TRUE(header.ok());
  for (std::size_t entry = 0; entry < 3; ++entry) {
    EXPECT_EQ(header->palette[entry + 1], reduced->colors[entry]);
  }
  // The drawn bitmap is 14 pixels wide, so each subtitle row starts on a byte.
  std::vector<uint8_t> bitmap(14 * 6 / 2, 0xEE);
  ASSERT_TRUE(xsub::Draw(*packet, {bitmap, 14, 6}, {0, 0}).ok());
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 13; ++x) {
      const uint8_t byte = bitmap[static_cast<std::size_t>(y * 7 + x / 2)];
      const int drawn = x % 2 == 0 ? byte >> 4 : byte & 15;
      EXPECT_EQ(drawn, reduced->indices[static_cast<std::size_t>(y * 13 + x)])
          << "pixel " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace xsub::reduce
