// The literal field encoder against the format's worked cases. The library's own coder is held to
// it in packed_line_encoder_test.cc and in the differential tests.
#include "reference/field_encoder.h"

#include <gtest/gtest.h>

#include "support/test_util.h"

namespace xsub::reference {
namespace {

using test::Bytes;
using test::Concat;
using test::Pixels;
using test::ToHex;

// What one call of EncodeField left behind: the bytes as hex, how far it moved the output pointer,
// and whether the bytes around the buffer are untouched.
struct Encoded {
  std::string hex;
  std::ptrdiff_t moved;
  bool guardsIntact;
};

// Codes the field into a buffer of exactly the worst-case size with guard bytes either side.
Encoded Encode(const Bytes& pixels, int32_t lineStride, int32_t width, int32_t lineCount) {
  const std::size_t capacity = FieldWorstCaseSize(width, lineCount);
  // Four guard bytes go on each side, so even a capacity of 0 leaves a valid start pointer with
  // guards next to it.
  Bytes buffer(capacity + 8, 0xEE);
  uint8_t* const start = buffer.data() + 4;
  uint8_t* output = start;
  EncodeField(&output, pixels.data(), lineStride, width, lineCount);
  const std::ptrdiff_t moved = output - start;
  bool guards = true;
  // The front guards are bytes 0 to 3; the rear ones begin at 4 + capacity, directly after the
  // worst-case size, so an overrun by one byte is noticed unless it writes 0xEE.
  for (std::size_t i = 0; i < 4; ++i)
    guards &= buffer[i] == 0xEE && buffer[4 + capacity + i] == 0xEE;
  return {ToHex(start, static_cast<std::size_t>(moved)), moved, guards};
}

// With a single line the stride is never stepped over, so the width serves for it.
Encoded EncodeLine(const Bytes& line) {
  const auto width = static_cast<int32_t>(line.size());
  return Encode(line, width, width, 1);
}

// The last nibble of a word holds the run's low two bits above the colour, and the higher bits go
// in front. Twenty pixels of 3 give 0, 20 / 4 = 5 and 0 * 4 + 3 = 3, so 053; a hundred of 0 give
// 0, 1, 25 % 16 = 9 and 0, so 0190. A run over 255 that reaches the line's end becomes 000 and the
// colour, with no count.
TEST(FieldEncoder, PicksTheShortestFormForEachRun) {
  const struct {
    const char* name;
    Bytes line;
    const char* hex;
  } cases[] = {
      {"one pixel gets a pad nibble", {2}, "60"},
      {"3 is the longest one-nibble run", Pixels(3, 1), "D0"},
      {"4 is the first two-nibble run", Pixels(4, 2), "12"},
      {"15 is the longest two-nibble run", Pixels(15, 2), "3E"},
      {"16 is the first three-nibble run", Pixels(16, 1), "04 10"},
      {"63 is the longest three-nibble run", Pixels(63, 0), "0F C0"},
      {"64 is the first four-nibble run", Pixels(64, 3), "01 03"},
      {"255 ending the line stays counted", Pixels(255, 2), "03 FE"},
      {"255 of index 3", Pixels(255, 3), "03 FF"},
      {"256 ending the line uses line-fill", Pixels(256, 2), "00 02"},
      {"longer lines of one colour use line-fill", Pixels(5000, 2), "00 02"},
      {"256 of index 3", Pixels(256, 3), "00 03"},
      {"the pixels 0 1 2", {0, 1, 2}, "45 60"},
      {"worst case of width 5", {1, 2, 1, 2, 1}, "56 56 50"},
      {"one word of every form, line-fill last",
       Concat({Pixels(2, 1), Pixels(5, 2), Pixels(20, 3), Pixels(100, 0), Pixels(300, 1)}),
       "91 60 53 01 90 00 01"},
      {"the bounds of the counted forms",
       Concat({Pixels(3, 1), Pixels(4, 2), Pixels(15, 3), Pixels(16, 0), Pixels(63, 1),
               Pixels(64, 2)}),
       "D1 23 F0 40 0F D0 10 20"},
      {"line-fill after a pixel, off a byte boundary", Concat({Pixels(1, 0), Pixels(300, 3)}),
       "40 00 30"},
  };
  for (const auto& c : cases) {
    const Encoded encoded = EncodeLine(c.line);
    EXPECT_EQ(encoded.hex, c.hex) << c.name;
    EXPECT_TRUE(encoded.guardsIntact) << c.name;
  }
}

// A run that stops short of the line's end can't use line-fill, so it is cut at 255 and the rest
// is coded as a new run in its own shortest form. For 299 pixels of 1, 255 give 03FD and the
// remaining 44 give 0, 11 and 1, so 0B1; the single 3 after them is 7. For 600 the pieces are 255,
// 255 and 90.
TEST(FieldEncoder, CutsRunsAt255BeforeTheLineEnds) {
  const struct {
    const char* name;
    Bytes line;
    const char* hex;
  } cases[] = {
      {"256 then one more colour", Concat({Pixels(256, 1), Pixels(1, 3)}), "03 FD 57"},
      {"299 then one more colour", Concat({Pixels(299, 1), Pixels(1, 3)}), "03 FD 0B 17"},
      {"510 splits into two whole pieces", Concat({Pixels(510, 1), Pixels(1, 0)}),
       "03 FD 03 FD 40"},
      {"600 then one", Concat({Pixels(600, 2), Pixels(1, 3)}), "03 FE 03 FE 01 6A 70"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeLine(c.line).hex, c.hex) << c.name;
}

// In the first case the stride of 5 exceeds the width of 3, so the second line is read from offset
// 5. Its words 4 and A fill a byte, while the first line's lone D needs a pad nibble to bring the
// next line to a byte boundary.
TEST(FieldEncoder, CodesEveryLineFromItsStrideAndStartsEachOnAByte) {
  // Lines 1 1 1 and 0 2 2, with the bytes between them skipped.
  EXPECT_EQ(Encode({1, 1, 1, 0, 0, 0, 2, 2}, 5, 3, 2).hex, "D0 4A");
  // Lines 0 1, 2 3, 3 3: only the last needs a pad nibble.
  EXPECT_EQ(Encode({0, 1, 2, 3, 3, 3}, 2, 2, 3).hex, "45 67 B0");
}

// Two fives give 2 * 4 | 5 = 13, the same nibble as 3 * 4 | 1. In 1 5 the values differ, so they
// are two words, yet both come out as 5 because the extra bit of the 5 falls on the run bit
// already set.
TEST(FieldEncoder, ComparesAndOrsPixelValuesUnmasked) {
  EXPECT_EQ(EncodeLine({5, 5}).hex, "D0") << "two fives read as three of colour 1";
  EXPECT_EQ(EncodeLine({5, 5, 9, 10}).hex, "DD E0");
  EXPECT_EQ(EncodeLine({1, 5}).hex, "55") << "1 and 5 are different runs";
}

// A zero or negative width or line count makes the capacity 0 and returns before any write, so the
// output pointer must stay where it was.
TEST(FieldEncoder, WritesNothingForAnEmptyField) {
  for (const auto& [width, lineCount] : {std::pair{0, 3}, {4, 0}, {-1, 2}, {3, -4}}) {
    const Encoded encoded = Encode(Bytes(16, 1), 4, width, lineCount);
    EXPECT_EQ(encoded.moved, 0) << width << " x " << lineCount;
    EXPECT_TRUE(encoded.guardsIntact);
  }
}

// Alternating 1 and 2 makes each pixel a word of one nibble: 7 nibbles and a pad are 4 bytes a
// line, 12 for three lines. That equals the capacity, so the rear guards sit right behind the last
// byte written.
TEST(FieldEncoder, FillsItsWorstCaseExactlyWhenNoNeighboursMatch) {
  Bytes line(7);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i % 2 + 1);
  const Encoded encoded = Encode(Concat({line, line, line}), 7, 7, 3);
  EXPECT_EQ(encoded.hex, "56 56 56 50 56 56 56 50 56 56 56 50");
  EXPECT_TRUE(encoded.guardsIntact);
}

// Nibble 0 is the high half of byte 0, so A5 becomes 35; nibble 3 is the low half of byte 1, so A5
// becomes A3.
TEST(FieldEncoder, PutNibbleKeepsTheOtherHalf) {
  uint8_t bytes[2] = {0xA5, 0xA5};
  PutNibble(bytes, 0, 3);
  PutNibble(bytes, 3, 3);
  EXPECT_EQ(bytes[0], 0x35);
  EXPECT_EQ(bytes[1], 0xA3);
}

}  // namespace
}  // namespace xsub::reference
