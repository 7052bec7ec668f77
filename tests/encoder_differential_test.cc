// The encoder against the plain reference, on random bitmaps shaped to hit every code word.
#include <gtest/gtest.h>

#include <random>

#include "reference/reference_encoder.h"
#include "support/random_pixels.h"
#include "support/test_util.h"
#include "xsub.h"

namespace xsub {
namespace {

// Both encoders get identical arguments in each round, and their whole packets must match.
TEST(EncoderDifferential, MatchesTheReferenceOnRandomBitmaps) {
  // The fixed seed repeats the same engine output, but the distributions may map it differently in
  // another standard library.
  std::mt19937 random(20261222);
  // Zero is in range for width and height, so empty bitmaps can occur; positions reach past 16
  // bits either way.
  std::uniform_int_distribution<int> width(0, 900), height(0, 9), position(-70000, 70000);
  const uint8_t colors[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  for (int round = 0; round < 400; ++round) {
    const int32_t w = width(random), h = height(random);
    const int32_t left = position(random), top = position(random);
    const auto startMs = static_cast<uint32_t>(random()), endMs = static_cast<uint32_t>(random());
    // Rounds 0, 5, 10 and so on, 80 of 400, raise the limit from 3 to 15, beyond two-bit indices.
    const uint8_t maxValue = round % 5 == 0 ? 15 : 3;
    const test::Bytes pixels = test::RandomRunPixels(
        random, static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
        {maxValue, /*longestShort=*/20, /*longestLong=*/700, /*longOneIn=*/4});
    const auto expected =
        reference::ReferenceEncode(pixels.data(), left, top, w, h, colors, startMs, endMs);
    ASSERT_TRUE(expected.has_value());
    int32_t size = -1;
    const test::PacketPtr packet(
        xsub_encode2(pixels.data(), left, top, w, h, colors, startMs, endMs, &size));
    ASSERT_NE(packet, nullptr);
    // Hex text also exposes a wrong size, since its length follows the byte count.
    ASSERT_EQ(test::ToHex(packet.get(), static_cast<std::size_t>(size)), test::ToHex(*expected))
        << w << " x " << h << " at " << left << ", " << top;
  }
}

// Lines that repeat the one two rows above (the line before in their field), and lines that
// differ from it in one pixel only, at either end or inside: a repeated line's code is taken
// from the line before, so a pixel of difference anywhere must still be coded.
TEST(EncoderDifferential, MatchesTheReferenceWhereLinesRepeat) {
  std::mt19937 random(20270105);
  std::uniform_int_distribution<int> width(1, 300), height(2, 12), kind(0, 5);
  const uint8_t colors[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  for (int round = 0; round < 300; ++round) {
    const int32_t w = width(random), h = height(random);
    const auto lineWidth = static_cast<std::size_t>(w);
    test::Bytes pixels;
    for (int32_t row = 0; row < h; ++row) {
      test::Bytes line = test::RandomStretches(random, lineWidth);
      const int k = row < 2 ? 5 : kind(random);
      if (k < 4) {
        line.assign(pixels.end() - 2 * w, pixels.end() - w);
        const std::size_t at = k == 0 ? 0 : k == 1 ? lineWidth - 1 : random() % lineWidth;
        if (k < 3) line[at] = static_cast<uint8_t>((line[at] + 1) % 16);
      }
      pixels.insert(pixels.end(), line.begin(), line.end());
    }
    const test::Bytes packed = test::Pack(pixels);
    const auto expected = reference::ReferenceEncode(packed.data(), 0, 0, w, h, colors, 0, 1);
    ASSERT_TRUE(expected.has_value());
    int32_t size = -1;
    const test::PacketPtr packet(xsub_encode2(packed.data(), 0, 0, w, h, colors, 0, 1, &size));
    ASSERT_NE(packet, nullptr);
    ASSERT_EQ(test::ToHex(packet.get(), static_cast<std::size_t>(size)), test::ToHex(*expected))
        << w << " x " << h << " in round " << round;
  }
}

}  // namespace
}  // namespace xsub
