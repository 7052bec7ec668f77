// Packets made by xsub_encode2 and drawn back by GetSubBitmap, with the offsets and size read
// from the packet's header as a host reads them, give back every pixel.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "reference/reference_encoder.h"
#include "support/guard_page.h"
#include "support/random_pixels.h"
#include "support/test_util.h"
#include "xsub.h"

namespace xsub {
namespace {

using reference::PackedPixel;
using test::Bytes;
using test::GuardedBuffer;
using test::ReadLe16;

const uint8_t kColors[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

// Palette indices in runs of random length, long ones included so that lines hold runs of
// 255 pieces and line-fill codes.
constexpr test::RunMix kRuns = {/*maxValue=*/3, /*longestShort=*/12, /*longestLong=*/900,
                                /*longOneIn=*/5};

// The packet copied so that its last byte, the bottom field's, ends at an inaccessible page.
struct Packet {
  explicit Packet(const uint8_t* bytes, int32_t size) : memory(static_cast<std::size_t>(size)) {
    memory.CopyFrom(bytes);
  }
  GuardedBuffer memory;
};

// The packet of the pixels at (left, top), in a guarded copy; null when the encoder fails.
std::unique_ptr<Packet> Encode(const Bytes& pixels, int32_t left, int32_t top, int32_t width,
                               int32_t height) {
  int32_t size = 0;
  const test::PacketPtr made(
      xsub_encode2(pixels.data(), left, top, width, height, kColors, 0, 1000, &size));
  if (made == nullptr) return nullptr;
  return std::make_unique<Packet>(made.get(), size);
}

// Draws the packet at (top, left) of a bitmap, everything but the bitmap taken from the header.
void Decode(Packet& packet, uint8_t* bitmap, int32_t bitmapWidth, int32_t bitmapHeight, int32_t top,
            int32_t left, bool hideIndexZero) {
  const uint8_t* const bytes = packet.memory.data();
  SubBitmapInfo info{};
  info.rleData = bytes + 53;
  info.topFieldStart = 0;
  info.bottomFieldStart = static_cast<int32_t>(ReadLe16(bytes + 39));
  info.dataEnd = static_cast<int32_t>(packet.memory.size()) - 53;
  info.width = static_cast<int32_t>(ReadLe16(bytes + 27));
  info.height = static_cast<int32_t>(ReadLe16(bytes + 29));
  for (uint8_t& flag : info.colorShown) flag = 1;
  if (hideIndexZero) info.colorShown[0] = 0;  // hidden or shown as index 0: drawn as 0 either way
  info.bitmap = bitmap;
  info.top = top;
  info.left = left;
  info.bitmapWidth = bitmapWidth;
  info.bitmapHeight = bitmapHeight;
  GetSubBitmap(&info);
  EXPECT_EQ(info.backgroundIndex, 0);
}

TEST(RoundTrip, DecodingAnEncodedBitmapGivesBackEveryPixel) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> widthOf(1, 700), halfHeightOf(1, 6);
  for (int round = 0; round < 300; ++round) {
    // Both parities of width, and now and then a width of 0.
    int32_t width = widthOf(random);
    if (round % 2 == 0) width |= 1;
    if (round % 50 == 0) width = 0;
    const int32_t height = 2 * halfHeightOf(random);
    const Bytes pixels = test::RandomRunPixels(
        random, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kRuns);
    const std::unique_ptr<Packet> packet = Encode(pixels, 5, 6, width, height);
    ASSERT_NE(packet, nullptr);

    const int32_t bitmapWidth = width + width % 2;  // rows of whole bytes
    const std::size_t rowBytes = static_cast<std::size_t>(bitmapWidth) / 2;
    GuardedBuffer bitmap(rowBytes * static_cast<std::size_t>(height));
    bitmap.Fill(0xEE);
    Decode(*packet, bitmap.data(), bitmapWidth, height, 0, 0, round % 3 == 0);

    for (int32_t row = 0; row < height; ++row) {
      for (int32_t x = 0; x < bitmapWidth; ++x) {
        const uint8_t expected =
            x < width ? PackedPixel(pixels.data(), int64_t{row} * width + x) : uint8_t{0};
        const uint8_t actual = PackedPixel(bitmap.data(), int64_t{row} * bitmapWidth + x);
        ASSERT_EQ(actual, expected) << width << " x " << height << ", row " << row << ", x " << x;
      }
    }
  }
}

TEST(RoundTrip, DrawnAtAPlaceInsideALargerBitmapLeavesTheRestAlone) {
  std::mt19937 random(8);
  std::uniform_int_distribution<int32_t> widthOf(1, 300), halfHeightOf(1, 5), margin(0, 9);
  for (int round = 0; round < 100; ++round) {
    const int32_t width = widthOf(random), height = 2 * halfHeightOf(random);
    const Bytes pixels = test::RandomRunPixels(
        random, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kRuns);
    const std::unique_ptr<Packet> packet = Encode(pixels, 0, 0, width, height);
    ASSERT_NE(packet, nullptr);

    const int32_t top = margin(random), left = 2 * margin(random);
    const int32_t bitmapWidth = left + width + width % 2 + 2 * margin(random);
    const int32_t bitmapHeight = top + height + margin(random);
    const std::size_t rowBytes = static_cast<std::size_t>(bitmapWidth) / 2;
    GuardedBuffer bitmap(rowBytes * static_cast<std::size_t>(bitmapHeight));
    bitmap.Fill(0xEE);
    Decode(*packet, bitmap.data(), bitmapWidth, bitmapHeight, top, left, false);

    // The subtitle's bytes, the last low nibble of an odd width 0; every other byte untouched.
    const int32_t subtitleBytes = (width + 1) / 2;
    for (int32_t row = 0; row < bitmapHeight; ++row) {
      for (int32_t column = 0; column < bitmapWidth / 2; ++column) {
        const uint8_t actual = bitmap.data()[static_cast<std::size_t>(row) * rowBytes +
                                             static_cast<std::size_t>(column)];
        const int32_t line = row - top, byte = column - left / 2;
        const bool inside = line >= 0 && line < height && byte >= 0 && byte < subtitleBytes;
        uint8_t expected = 0xEE;
        if (inside) {
          const int64_t first = int64_t{line} * width + 2 * byte;
          const uint8_t high = PackedPixel(pixels.data(), first);
          const uint8_t low = 2 * byte + 1 < width ? PackedPixel(pixels.data(), first + 1) : 0;
          expected = static_cast<uint8_t>(high << 4 | low);
        }
        ASSERT_EQ(actual, expected) << width << " x " << height << " at " << top << ", " << left
                                    << ": row " << row << ", byte " << column;
      }
    }
  }
}

}  // namespace
}  // namespace xsub
