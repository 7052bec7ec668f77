#include "track/picture/packet_pixels.h"

#include <gtest/gtest.h>

namespace xsub::track {
namespace {

TEST(PacketPixels, PadsAnOddHeightWithATransparentLine) {
  RgbaPicture odd{1, 1, {9, 9, 9, 9}};
  PadToEvenHeight(odd);
  EXPECT_EQ(odd.height, 2);
  EXPECT_EQ(odd.rgba, (std::vector<uint8_t>{9, 9, 9, 9, 0, 0, 0, 0}));
  RgbaPicture even{1, 2, {1, 1, 1, 1, 2, 2, 2, 2}};
  PadToEvenHeight(even);
  EXPECT_EQ(even.height, 2);
  EXPECT_EQ(even.rgba, (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST(PacketPixels, PadsPaletteIndicesWithAnEntryThatShowsNothing) {
  RgbaPicture odd{2, 1, {9, 9, 9, 255, 0, 0, 0, 0}};
  odd.paletted = PalettedPixels{{1, 2}, {{9, 9, 9, 255}, {9, 9, 9, 255}, {5, 5, 5, 0}}};
  PadToEvenHeight(odd);
  ASSERT_TRUE(odd.paletted);
  EXPECT_EQ(odd.paletted->indices, (std::vector<uint8_t>{1, 2, 2, 2}));
  // Without such an entry one is added while the palette has room; a full one is dropped.
  RgbaPicture opaque{1, 1, {9, 9, 9, 255}};
  opaque.paletted = PalettedPixels{{0}, {{9, 9, 9, 255}}};
  PadToEvenHeight(opaque);
  ASSERT_TRUE(opaque.paletted);
  EXPECT_EQ(opaque.paletted->indices, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(opaque.paletted->palette.back(), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  RgbaPicture full{1, 1, {9, 9, 9, 255}};
  full.paletted = PalettedPixels{{0}, std::vector<std::array<uint8_t, 4>>(256, {9, 9, 9, 255})};
  PadToEvenHeight(full);
  EXPECT_FALSE(full.paletted);
}

TEST(PacketPixels, PadsAPictureOfIndicesAloneWithoutDrawingItsRgba) {
  RgbaPicture alone{2, 1, {}};
  alone.paletted = PalettedPixels{{1, 0}, {{0, 0, 0, 0}, {9, 9, 9, 255}}};
  PadToEvenHeight(alone);
  EXPECT_EQ(alone.height, 2);
  EXPECT_TRUE(alone.rgba.empty());
  ASSERT_TRUE(alone.paletted);
  EXPECT_EQ(alone.paletted->indices, (std::vector<uint8_t>{1, 0, 0, 0}));
  AddTransparentRowAbove(alone);
  EXPECT_EQ(alone.height, 3);
  EXPECT_TRUE(alone.rgba.empty());
  EXPECT_EQ(alone.paletted->indices, (std::vector<uint8_t>{0, 0, 1, 0, 0, 0}));
}

TEST(PacketPixels, DecodesEachIndexOfAPacketOfOddWidth) {
  const std::vector<uint8_t> indices = {1, 2, 3, 0, 3, 1, 2, 2, 0, 1, 0, 3};  // 3 x 4
  IndexedPicture picture{3, 4, indices, {}, {}};
  const Result<Packet> packet =
      Encode(Indices{picture.indices}, Geometry{5, 7, 3, 4},
             {Color{1, 2, 3}, Color{4, 5, 6}, Color{7, 8, 9}}, Interval{10, 20});
  ASSERT_TRUE(packet);
  const DecodedPacket decoded = DecodePacket(packet->bytes(), {"test"});
  EXPECT_EQ(decoded.width, 3);
  EXPECT_EQ(decoded.height, 4);
  EXPECT_EQ(decoded.indices, indices);
  EXPECT_EQ(decoded.header.left, 5);
  EXPECT_EQ(decoded.header.palette[2], (Color{4, 5, 6}));
}

TEST(PacketPixels, NamesThePlaceOfAPacketThatCannotBeRead) {
  const std::vector<uint8_t> cut(20, 0);
  try {
    DecodePacket(cut, {"track/00001.xsub", 1});
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_STREQ(error.what(),
                 "track/00001.xsub: event 1: not a packet that can be drawn: 20 bytes: a packet "
                 "has a 53-byte header");
  }
}

}  // namespace
}  // namespace xsub::track
