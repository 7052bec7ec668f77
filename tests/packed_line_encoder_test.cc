// Coding lines straight from packed pixels: window edges, lines that start in a low nibble,
// long runs and lines of one colour found a vector at a time, runs of one pixel put together,
// and the input's bound.
#include "codec/encode/packed_line_encoder.h"

#include <gtest/gtest.h>

#include <random>

#include "reference/reference_encoder.h"
#include "support/guard_page.h"
#include "support/random_pixels.h"
#include "support/test_util.h"

namespace xsub::codec {
namespace {

using test::Bytes;
using test::Concat;
using test::Pixels;
using test::ToHex;

// The literal field encoder on the same pixels, unpacked: one line, nibble by nibble.
std::string ReferenceLine(const Bytes& packed, uint64_t firstPixel, uint32_t width) {
  const Bytes line =
      reference::UnpackPixels(packed.data(), static_cast<int64_t>(firstPixel), int64_t{width});
  const auto lineWidth = static_cast<int32_t>(width);
  Bytes bytes(reference::FieldWorstCaseSize(lineWidth, 1));
  uint8_t* output = bytes.data();
  reference::EncodeField(&output, line.data(), lineWidth, lineWidth, 1);
  return ToHex(bytes.data(), static_cast<std::size_t>(output - bytes.data()));
}

// Codes the line into a buffer of exactly its room (worst case and slack) and checks that the
// count returned matches the bytes.
std::string EncodeLine(const uint8_t* packed, std::size_t byteCount, uint64_t firstPixel,
                       uint32_t width) {
  Bytes out(LineWorstCaseSize(width) + kWideStoreSlack, 0xEE);
  const std::size_t written =
      EncodePackedLine(PackedPixels{packed, byteCount}, firstPixel, width, out.data());
  EXPECT_LE(written, LineWorstCaseSize(width));
  return ToHex(out.data(), written);
}

std::string EncodeLine(const Bytes& pixels, uint32_t skip = 0) {
  Bytes withSkip = Concat({Pixels(skip, 0), pixels});
  if (withSkip.size() % 2 != 0) withSkip.push_back(0);
  const Bytes packed = test::Pack(withSkip);
  return EncodeLine(packed.data(), packed.size(), skip, static_cast<uint32_t>(pixels.size()));
}

// Pixels i % 4 cycling from start: no two neighbours equal.
Bytes Alternating(std::size_t count, uint8_t start = 1) {
  Bytes pixels(count);
  for (std::size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>((start + i) % 4);
  return pixels;
}

TEST(PackedLineEncoder, CodesRunsAcrossWindowEdges) {
  const struct {
    const char* name;
    Bytes line;
    uint32_t skip;
    const char* hex;
  } cases[] = {
      {"sixteen runs of one pixel fill a window", Alternating(16), 0, "56 74 56 74 56 74 56 74"},
      {"the same from a low nibble", Alternating(16), 1, "56 74 56 74 56 74 56 74"},
      {"seventeen, the last alone in the next window", Alternating(17), 0,
       "56 74 56 74 56 74 56 74 50"},
      {"a run of 2 across the window edge", Concat({Alternating(15), Pixels(2, 0)}), 0,
       "56 74 56 74 56 74 56 78"},
      {"40 of colour 1 then one of colour 2", Concat({Pixels(40, 1), Pixels(1, 2)}), 0, "0A 16"},
      {"40 then one, from a low nibble", Concat({Pixels(40, 1), Pixels(1, 2)}), 1, "0A 16"},
      {"a run ending in a high nibble after whole bytes", Concat({Pixels(33, 2), Pixels(1, 1)}), 0,
       "08 65"},
      {"a window of one colour that ends the line", Pixels(32, 3), 0, "08 30"},
      {"300 then a single, cut at 255", Concat({Pixels(300, 0), Pixels(1, 1)}), 0, "03 FC 0B 45"},
      {"300 ending the line: line-fill", Concat({Pixels(1, 2), Pixels(300, 0)}), 1, "60 00 00"},
      {"runs of one pixel behind a longer run", Concat({Pixels(5, 2), Alternating(3, 0)}), 0,
       "16 45 60"},
      {"values above 3 compare and OR unmasked", {5, 5, 9, 10}, 0, "DD E0"},
      {"a long run, then runs of one pixel in whole windows",
       Concat({Pixels(16, 1), Alternating(32, 2)}), 0,
       "04 16 74 56 74 56 74 56 74 56 74 56 74 56 74 56 74 50"},
      {"thirty-two runs of one pixel fill a window", Alternating(32), 0,
       "56 74 56 74 56 74 56 74 56 74 56 74 56 74 56 74"},
      {"the same from a low nibble", Alternating(32), 1,
       "56 74 56 74 56 74 56 74 56 74 56 74 56 74 56 74"},
      {"thirty-three, the last alone in the next window", Alternating(33), 0,
       "56 74 56 74 56 74 56 74 56 74 56 74 56 74 56 74 50"},
      {"a run of 2 across the edge of 32 pixels", Concat({Alternating(31), Pixels(2, 0)}), 0,
       "56 74 56 74 56 74 56 74 56 74 56 74 56 74 56 78"},
      {"half a window of runs of one pixel, then a run", Concat({Alternating(16), Pixels(16, 1)}),
       0, "56 74 56 74 56 74 56 74 04 10"},
      {"a window of one colour inside the line, found going on by a search",
       Concat({Pixels(1, 1), Pixels(70, 2), Pixels(1, 3)}), 0, "50 11 A7"},
      {"the same from a low nibble", Concat({Pixels(1, 1), Pixels(70, 2), Pixels(1, 3)}), 1,
       "50 11 A7"},
      {"a line of one colour from a low nibble", Pixels(40, 2), 1, "0A 20"},
      {"one colour to an odd line end", Pixels(41, 1), 0, "0A 50"},
      {"a line of one colour, 255: the longest counted word", Pixels(255, 1), 0, "03 FD"},
      {"a line of one colour, 300: line-fill", Pixels(300, 3), 0, "00 03"},
      {"the same from a low nibble behind another colour", Pixels(300, 3), 1, "00 03"},
      {"a line of one colour, values above 3 unmasked", Pixels(300, 13), 0, "00 0D"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeLine(c.line, c.skip), c.hex) << c.name;
}

TEST(PackedLineEncoder, MatchesThePlainRulesOnRandomLines) {
  std::mt19937 random(1222);
  for (int round = 0; round < 3000; ++round) {
    const auto width = static_cast<uint32_t>(random() % (round % 4 == 0 ? 2000 : 90) + 1);
    const auto skip = static_cast<uint32_t>(random() % 2);
    Bytes pixels = Concat({Pixels(skip, 7), test::RandomStretches(random, width)});
    if (pixels.size() % 2 != 0) pixels.push_back(9);
    const Bytes packed = test::Pack(pixels);
    ASSERT_EQ(EncodeLine(packed.data(), packed.size(), skip, width),
              ReferenceLine(packed, skip, width))
        << "width " << width << " from pixel " << skip;
  }
}

TEST(PackedLineEncoder, ReadsNoByteBeyondTheInput) {
  // The line is the last thing in the input, which ends at an inaccessible page, so that a
  // window or vector load past it faults.
  std::mt19937 random(99);
  for (int round = 0; round < 400; ++round) {
    const auto width = static_cast<uint32_t>(random() % 300 + 1);
    const uint32_t skip = width % 2;  // the line ends on a byte boundary
    Bytes pixels = Concat({Pixels(skip, 1), test::RandomStretches(random, width)});
    const Bytes packed = test::Pack(pixels);
    test::GuardedBuffer input(packed.size());
    input.CopyFrom(packed.data());
    EXPECT_EQ(EncodeLine(input.data(), input.size(), skip, width),
              ReferenceLine(packed, skip, width));
  }
}

}  // namespace
}  // namespace xsub::codec
