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

}  // namespace
}  // namespace xsub
