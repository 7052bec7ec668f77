/*
 * Checks the header in two parts: FormatTimestamp fills an array of exactly 27 characters, and
 * WritePacketHeader lays those down first, then seven 16-bit fields, low byte first, then the
 * palette, 53 bytes in all.
 */
#include "codec/format/packet_header.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_util.h"

namespace xsub::codec {
namespace {

std::string Timestamp(uint32_t startMs, uint32_t endMs) {
  char text[kTimestampLength];
  FormatTimestamp(startMs, endMs, text);
  // The length is given because the array has no room for a terminating null.
  return std::string(text, kTimestampLength);
}

TEST(PacketHeader, FormatsTimestampAndCutsItAt27Characters) {
  const struct {
    const char* name;
    uint32_t startMs, endMs;
    const char* text;
  } cases[] = {
      {"both zero", 0, 0, "[00:00:00.000-00:00:00.000]"},
      {"hours, minutes, seconds, ms", 3723004, 3725500, "[01:02:03.004-01:02:05.500]"},
      {"a day is not wrapped", 86399999, 86400000, "[23:59:59.999-24:00:00.000]"},
      {"end at 100 hours loses the bracket", 359999000, 360000000, "[99:59:59.000-100:00:00.000"},
      {"both past 100 hours lose a digit too", 360000000, 360001500, "[100:00:00.000-100:00:01.50"},
      {"the largest time", 4294967295u, 4294967295u, "[1193:02:47.295-1193:02:47."},
      {"a start after the end is kept", 5000, 1000, "[00:00:05.000-00:00:01.000]"},
  };
  // 3723004 ms is 1 h, 2 min, 3 s and 4 ms. Two times past 100 hours need 29 characters, so the
  // cut at 27 takes the bracket and the last digit.
  for (const auto& c : cases) EXPECT_EQ(Timestamp(c.startMs, c.endMs), c.text) << c.name;
}

TEST(PacketHeader, WritesFieldsLittleEndianInOrder) {
  PacketHeader header{};
  FormatTimestamp(3723004, 3725500, header.timestamp);
  header.width = 4;
  header.height = 2;
  header.left = 10;
  header.top = 20;
  header.right = 13;
  header.bottom = 0xFFFB;
  header.bottomFieldOffset = 0x1234;
  // Twelve different values, so that a palette byte in the wrong place shows.
  for (std::size_t i = 0; i < kPaletteSize; ++i) header.palette[i] = static_cast<uint8_t>(0xA0 + i);
  test::Bytes packet(kHeaderSize + 2, 0xEE);
  WritePacketHeader(header, packet.data());
  EXPECT_EQ(std::string(packet.begin(), packet.begin() + 27), "[01:02:03.004-01:02:05.500]");
  EXPECT_EQ(test::ToHex(packet.data() + 27, 14), "04 00 02 00 0A 00 14 00 0D 00 FB FF 34 12");
  EXPECT_EQ(test::ToHex(packet.data() + 41, 12), "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB");
  EXPECT_EQ(test::ToHex(packet.data() + 53, 2), "EE EE") << "nothing past the header is written";
}

}  // namespace
}  // namespace xsub::codec
