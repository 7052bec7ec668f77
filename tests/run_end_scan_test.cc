// The scan of 32 pixels for the ends of their runs: the vector build against hand-worked masks
// and against the plain loop.
#include "codec/encode/run_end_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "support/test_util.h"

namespace xsub::codec {
namespace {

// 17 bytes: `fill` everywhere, then the listed bytes at their places.
std::vector<uint8_t> Bytes17(uint8_t fill, std::initializer_list<std::pair<int, uint8_t>> at) {
  // Sixteen bytes hold the 32 pixels; byte 16 is there for pixel 31, which ends its run only if
  // that byte's high nibble differs from it.
  std::vector<uint8_t> bytes(kScanReach, fill);
  for (const auto& [index, value] : at) bytes[static_cast<std::size_t>(index)] = value;
  return bytes;
}

TEST(RunEndScan, FlagsEachPixelThatDiffersFromTheNext) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    // Bit i stands for pixel i, a byte's high nibble being its earlier pixel. With byte 7 at 0x32
    // among 0x33, pixels 14 to 16 are 3, 2, 3, so 14 and 15 each differ from the next: 0x0000C000.
    uint32_t ends;
  } cases[] = {
      {"one colour throughout", Bytes17(0x00, {}), 0},
      {"no two neighbours equal", Bytes17(0x01, {}), 0xFFFFFFFF},
      {"only the pixel behind the window differs", Bytes17(0x11, {{16, 0x21}}), 0x80000000},
      {"the low nibble of the byte behind is not looked at", Bytes17(0x11, {{16, 0x12}}), 0},
      {"pixel 0 alone", Bytes17(0x22, {{0, 0x12}}), 0x00000001},
      {"a single pixel at the end of the first 16", Bytes17(0x33, {{7, 0x32}}), 0x0000C000},
      {"a single pixel at the start of the second 16", Bytes17(0x33, {{8, 0xF3}}), 0x00018000},
      {"a pair across the middle", Bytes17(0x33, {{7, 0x31}, {8, 0x13}}), 0x00014000},
      {"values of 8 and above do not leak into their neighbours",
       Bytes17(0x00, {{0, 0xF0}, {1, 0x0F}}), 0x0000000D},
      {"the last pixel differs from the one behind", Bytes17(0x44, {{15, 0x45}}), 0xC0000000},
  };
  for (const auto& c : cases) {
    for (const auto& v : kScanRunEndsBuilds) {
      alignas(16) uint8_t colors[kScanPixels];
      EXPECT_EQ(v.entry(c.bytes.data(), colors), c.ends) << v.name << ": " << c.name;
      // The scan also unpacks the pixels, one to a byte; the expected ones are worked out from the
      // nibbles here, so no build vouches for another.
      for (std::size_t i = 0; i < kScanPixels; ++i) {
        const uint8_t byte = c.bytes[i / 2];
        const auto pixel = static_cast<uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
        ASSERT_EQ(colors[i], pixel) << v.name << ": " << c.name << ", pixel " << i;
      }
    }
  }
}

TEST(RunEndScan, VectorBuildMatchesThePlainLoop) {
  std::mt19937 random(11);
  std::vector<uint8_t> bytes(kScanReach);
  for (int round = 0; round < 20000; ++round) {
    // Few distinct values, so that runs of every length meet the window's halves.
    const uint32_t values = round % 3 == 0 ? 256u : 2u + static_cast<uint32_t>(round % 3);
    // With 3 or 4 values the product has two equal nibbles (2 gives 0x22), so runs grow across
    // bytes; about one byte in five then has its low nibble changed, which puts run ends inside a
    // byte. With 256 values the product is cut to 8 bits, 0x12 giving 0x32, and the nibbles vary
    // freely.
    for (uint8_t& byte : bytes)
      byte = static_cast<uint8_t>(((random() % values) * 0x11) ^
                                  (random() % 5 == 0 ? random() % 16 : 0));
    uint8_t plainColors[kScanPixels];
    const uint32_t plain = ScanRunEndsPortable(bytes.data(), plainColors);
    for (const auto& v : kScanRunEndsBuilds) {
      alignas(16) uint8_t colors[kScanPixels];
      // The failing bytes are printed in hex, ready to become a case in the table above.
      ASSERT_EQ(v.entry(bytes.data(), colors), plain)
          << v.name << " " << test::ToHex(bytes.data(), bytes.size());
      ASSERT_EQ(std::memcmp(colors, plainColors, kScanPixels), 0) << v.name;
    }
  }
}

}  // namespace
}  // namespace xsub::codec
