// BitCopy, BitsUsed and ReadBigEndian32: values, positions, and exactly which bytes are read.
#include "bitstream/bit_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "reference/reference_bitstream.h"
#include "support/guard_page.h"
#include "support/test_util.h"
#include "xsub.h"

namespace xsub::bitstream {
namespace {

using reference::ReferenceBitCopy;
using test::Bytes;
using test::FromHex;
using test::GuardedBuffer;

// Byte i holds 0x11 + i: 11 12 13 14 15 16 17 18 ...
Bytes CountingBytes() {
  Bytes bytes(64);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x11 + i);
  return bytes;
}

TEST(BitsUsed, CountsTheSignificantBits) {
  const struct {
    uint32_t value;
    int32_t bits;
  } cases[] = {{0, 0},           {1, 1},           {2, 2},           {3, 2},
               {4, 3},           {0xFF, 8},        {0x100, 9},       {0x12345, 17},
               {0x7FFFFFFF, 31}, {0x80000000, 32}, {0xFFFFFFFF, 32}, {0x80000001, 32}};
  for (const auto& c : cases) EXPECT_EQ(BitsUsed(c.value), c.bits) << std::hex << c.value;
}

TEST(ReadBigEndian32, TakesTheFirstByteAsTheMostSignificant) {
  const Bytes bytes = FromHex("12 34 56 78 9A BC DE F0");
  const struct {
    int32_t offset;
    uint32_t value;
  } cases[] = {{0, 0x12345678}, {1, 0x3456789A}, {2, 0x56789ABC}, {3, 0x789ABCDE}, {4, 0x9ABCDEF0}};
  for (const auto& c : cases) {
    // Just the four bytes, each side against an inaccessible page.
    GuardedBuffer after(static_cast<std::size_t>(c.offset) + 4);
    after.CopyFrom(bytes.data());
    EXPECT_EQ(ReadBigEndian32(after.data(), c.offset), c.value) << "offset " << c.offset;
    GuardedBuffer before(bytes.size() - static_cast<std::size_t>(c.offset),
                         GuardedBuffer::Guard::kBefore);
    before.CopyFrom(bytes.data() + c.offset);
    EXPECT_EQ(ReadBigEndian32(before.data() - c.offset, c.offset), c.value)
        << "offset " << c.offset;
  }
}

TEST(ReadBigEndian32, TakesEachByteUnsigned) {
  const struct {
    const char* hex;
    uint32_t value;
  } cases[] = {{"FF FF FF FF", 0xFFFFFFFF}, {"80 00 00 00", 0x80000000},
               {"00 00 00 80", 0x00000080}, {"00 00 80 00", 0x00008000},
               {"00 80 00 00", 0x00800000}, {"7F 80 FF 01", 0x7F80FF01}};
  for (const auto& c : cases)
    EXPECT_EQ(ReadBigEndian32(FromHex(c.hex).data(), 0), c.value) << c.hex;
}

struct ReadResult {
  uint32_t value;
  int32_t positionAfter;
};

ReadResult Read(const uint8_t* data, int32_t position, int32_t bitCount) {
  const uint32_t value = BitCopy(data, &position, bitCount);
  return {value, position};
}

// The table's "bytes read" column: the read succeeds with byte lastByte + 1 inaccessible, and
// again with byte firstByte - 1 inaccessible, so nothing outside firstByte..lastByte is read.
TEST(BitCopy, ReadsTheFieldFromOnlyTheGroupsHoldingIt) {
  const Bytes bytes = CountingBytes();
  const struct {
    int32_t position;
    int32_t bitCount;
    uint32_t value;
    int32_t positionAfter;
    std::size_t firstByte, lastByte;
  } cases[] = {
      {0, 8, 0x11, 8, 0, 3},          {0, 32, 0x11121314, 32, 0, 3}, {3, 5, 0x11, 8, 0, 3},
      {24, 8, 0x14, 32, 0, 3},        {1, 31, 0x11121314, 32, 0, 3}, {28, 8, 0x41, 36, 0, 7},
      {31, 2, 0, 33, 0, 7},           {1, 32, 0x22242628, 33, 0, 7}, {31, 32, 0x0A8B0B8C, 63, 0, 7},
      {32, 32, 0x15161718, 64, 4, 7}, {63, 1, 0, 64, 4, 7},          {64, 1, 0, 65, 8, 11},
      {100, 13, 0x1A3C, 113, 12, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bitCount << " bits at " << c.position);
    GuardedBuffer endGuarded(c.lastByte + 1);
    endGuarded.CopyFrom(bytes.data());
    const ReadResult fromEnd = Read(endGuarded.data(), c.position, c.bitCount);
    EXPECT_EQ(fromEnd.value, c.value);
    EXPECT_EQ(fromEnd.positionAfter, c.positionAfter);

    GuardedBuffer startGuarded(bytes.size() - c.firstByte, GuardedBuffer::Guard::kBefore);
    startGuarded.CopyFrom(bytes.data() + c.firstByte);
    const ReadResult fromStart = Read(startGuarded.data() - c.firstByte, c.position, c.bitCount);
    EXPECT_EQ(fromStart.value, c.value);
    EXPECT_EQ(fromStart.positionAfter, c.positionAfter);
  }
}

// Successive reads from one position, as a host parses fields one after another.
TEST(BitCopy, ReadsSuccessiveFieldsWithoutSignExtension) {
  struct Step {
    int32_t bitCount;
    uint32_t value;
    int32_t positionAfter;
  };
  const struct {
    const char* name;
    const char* hex;
    int32_t position;
    std::vector<Step> steps;
  } cases[] = {
      {"a top nibble of A is 10, not negative", "A5 3C 00 00", 0, {{4, 0xA, 4}}},
      {"the low nibble", "A5 3C 00 00", 4, {{4, 0x5, 8}}},
      {"3, 5 and 8 bits in a row", "A5 3C 00 00", 0, {{3, 0x5, 3}, {5, 0x5, 8}, {8, 0x3C, 16}}},
      {"2 bits from each group", "00 00 00 03 C0 00 00 00", 30, {{4, 0xF, 34}}},
      {"all ones at offset 0", "FF FF FF FF FF FF FF FF", 0, {{32, 0xFFFFFFFF, 32}}},
      {"all ones across the groups", "FF FF FF FF FF FF FF FF", 16, {{32, 0xFFFFFFFF, 48}}},
      {"a set top bit stays a plain 1", "80 00 00 00", 0, {{1, 1, 1}, {31, 0, 32}}},
      {"8 set bits are 0xFF, not all ones", "FF 00 00 00", 0, {{8, 0xFF, 8}}},
      {"the top bit of a full field", "80 00 00 00", 0, {{32, 0x80000000, 32}}},
      {"a byte-aligned field across groups",
       "11 22 33 44 55 66 77 88",
       8,
       {{32, 0x22334455, 40}, {24, 0x667788, 64}}},
      {"one bit at a time",
       "A5 00 00 00",
       0,
       {{1, 1, 1}, {1, 0, 2}, {1, 1, 3}, {1, 0, 4}, {1, 0, 5}, {1, 1, 6}, {1, 0, 7}, {1, 1, 8}}},
      {"a count of 0 leaves the position",
       "FF FF FF FF FF FF FF FF",
       13,
       {{0, 0, 13}, {3, 0x7, 16}, {0, 0, 16}}},
  };
  for (const auto& c : cases) {
    const Bytes bytes = FromHex(c.hex);
    GuardedBuffer buffer(bytes.size());
    buffer.CopyFrom(bytes.data());
    int32_t position = c.position;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      EXPECT_EQ(BitCopy(buffer.data(), &position, step.bitCount), step.value)
          << c.name << ", step " << i;
      EXPECT_EQ(position, step.positionAfter) << c.name << ", step " << i;
    }
  }
}

// A count of 0 needs no buffer at all: data may point at an inaccessible page.
TEST(BitCopy, CountOfZeroReturnsZeroAndReadsNothing) {
  GuardedBuffer nothing(0);
  for (const int32_t start : {0, 1, 31, 32, 1000, 0x7FFFFFFF}) {
    int32_t position = start;
    EXPECT_EQ(BitCopy(nothing.data(), &position, 0), 0u) << start;
    EXPECT_EQ(position, start);
  }
}

// The caller guarantees the buffer up to the end of the group holding the field's last bit.
std::size_t GuaranteedSize(int32_t position, int32_t bitCount) {
  return 4 * ((static_cast<std::size_t>(position) + static_cast<std::size_t>(bitCount) + 31) / 32);
}

Bytes RandomBytes(std::mt19937& random, std::size_t size) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// The next group may be the first inaccessible byte: a field that fills its group to the last
// bit must be taken whole from that group.
TEST(BitCopy, FieldEndingOnTheLastBitOfAGroupLeavesTheNextGroupAlone) {
  for (const int32_t groups : {1, 2, 3}) {
    GuardedBuffer buffer(4 * static_cast<std::size_t>(groups));
    buffer.Fill(0xFF);
    for (int32_t bitCount = 1; bitCount <= 32; ++bitCount) {
      const int32_t start = 32 * groups - bitCount;
      int32_t position = start;
      const uint32_t ones = bitCount == 32 ? 0xFFFFFFFF : (uint32_t{1} << bitCount) - 1;
      EXPECT_EQ(BitCopy(buffer.data(), &position, bitCount), ones) << bitCount << " at " << start;
      EXPECT_EQ(position, 32 * groups);
    }
  }
}

// Every bit offset and count, against reading the same bits one at a time through the same
// pointer. Each read runs with the guaranteed bytes ending at an inaccessible page, and again
// with the group of the first bit starting right after one, so that nothing outside the groups
// holding the field is touched.
TEST(BitCopy, MatchesBitByBitReadingAtEveryOffsetAndCount) {
  constexpr int32_t kPositions = 256;
  const std::size_t size = GuaranteedSize(kPositions - 1, 32);
  std::mt19937 random(4);
  GuardedBuffer endGuarded(size);
  GuardedBuffer startGuarded(size, GuardedBuffer::Guard::kBefore);
  for (int round = 0; round < 4; ++round) {
    const Bytes bytes = round == 0 ? Bytes(size, 0xFF) : RandomBytes(random, size);
    endGuarded.CopyFrom(bytes.data());
    startGuarded.CopyFrom(bytes.data());
    for (int32_t start = 0; start < kPositions; ++start) {
      for (int32_t bitCount = 1; bitCount <= 32; ++bitCount) {
        const uint8_t* const views[] = {endGuarded.data() + size - GuaranteedSize(start, bitCount),
                                        startGuarded.data() - 4 * (start / 32)};
        for (const uint8_t* const data : views) {
          int32_t expectedPosition = start;
          const uint32_t expected = ReferenceBitCopy(data, &expectedPosition, bitCount);
          int32_t position = start;
          ASSERT_EQ(BitCopy(data, &position, bitCount), expected) << bitCount << " at " << start;
          ASSERT_EQ(position, expectedPosition) << bitCount << " at " << start;
        }
      }
    }
  }
}

// Byte-wise loads: any address works, with every field read whole. The blocks are exactly the
// guaranteed size, so AddressSanitizer flags a read past them, and UndefinedBehaviorSanitizer
// a misaligned load.
TEST(BitCopy, ReadsUnalignedData) {
  std::mt19937 random(5);
  for (std::size_t misalignment = 1; misalignment < 8; ++misalignment) {
    for (int32_t start = 0; start < 96; ++start) {
      for (int32_t bitCount = 1; bitCount <= 32; ++bitCount) {
        Bytes block = RandomBytes(random, misalignment + GuaranteedSize(start, bitCount));
        const uint8_t* const data = block.data() + misalignment;
        int32_t expectedPosition = start;
        const uint32_t expected = ReferenceBitCopy(data, &expectedPosition, bitCount);
        int32_t position = start;
        ASSERT_EQ(BitCopy(data, &position, bitCount), expected)
            << bitCount << " at " << start << ", address offset " << misalignment;
        ASSERT_EQ(position, expectedPosition);
      }
    }
  }
}

// A host walking a page-sized buffer field by field, both ends of it inaccessible, the fields
// of random width (0 among them) up to the very last bit.
TEST(BitCopy, SuccessiveReadsOfRandomWidthsMatchBitByBitReading) {
  const std::size_t page = test::SystemPageSize();
  GuardedBuffer buffer(page);
  std::mt19937 random(6);
  const Bytes bytes = RandomBytes(random, page);
  buffer.CopyFrom(bytes.data());
  const auto totalBits = static_cast<int32_t>(8 * page);
  std::uniform_int_distribution<int32_t> width(0, 32);
  for (int walk = 0; walk < 8; ++walk) {
    int32_t position = walk, expectedPosition = walk;
    while (position < totalBits) {
      const int32_t bitCount = std::min(width(random), totalBits - position);
      const int32_t start = position;
      const uint32_t expected = ReferenceBitCopy(bytes.data(), &expectedPosition, bitCount);
      ASSERT_EQ(BitCopy(buffer.data(), &position, bitCount), expected)
          << bitCount << " at " << start;
      ASSERT_EQ(position, expectedPosition);
    }
  }
}

// Invalid input, but nothing the library does with it may be undefined: under the sanitized
// suite any out-of-range shift or overflowing addition halts the test. The block reaches well
// beyond the groups that any of these positions names, on either side of data.
TEST(BitCopy, CountsAndPositionsOutsideTheContractStayDefined) {
  constexpr std::size_t kMargin = 16;
  Bytes block(2 * kMargin + 16, 0xA5);
  const uint8_t* const data = block.data() + kMargin;
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  for (const int32_t start : {0, 5, 31, 32, 63}) {
    for (const int32_t bitCount : {-1, -32, 33, 63, 64, 1000, kMin, kMax}) {
      int32_t position = start;
      (void)BitCopy(data, &position, bitCount);
    }
  }
  for (const int32_t start : {-1, -7, -31, -32, -33}) {
    for (int32_t bitCount = 0; bitCount <= 32; ++bitCount) {
      int32_t position = start;
      (void)BitCopy(data, &position, bitCount);
    }
  }
  int32_t position = kMax;
  EXPECT_EQ(BitCopy(data, &position, 0), 0u);
  EXPECT_EQ(position, kMax);
}

// The last field below 2^31 bits needs a buffer of 2^28 + 4 bytes: only its final bytes are
// real memory. The position then passes INT32_MAX and wraps as 32-bit arithmetic does,
// without a signed overflow.
TEST(BitCopy, ReadsAFieldAtTheTopOfThePositionRange) {
  constexpr std::size_t kSize = (std::size_t{1} << 28) + 4;
  test::FarWindow buffer(kSize, 8);
  if (!buffer.ok()) GTEST_SKIP() << "no room for a 256 MiB reservation";
  uint8_t* const lastGroups = buffer.data() + kSize - 8;
  std::memcpy(lastGroups, FromHex("00 00 00 AB CD 00 00 00").data(), 8);
  // Bit 2^31 - 8 is offset 24 of group 2^26 - 1: its last byte, then the top byte of the next.
  int32_t position = std::numeric_limits<int32_t>::max() - 7;
  EXPECT_EQ(BitCopy(buffer.data(), &position, 16), 0xABCDu);
  EXPECT_EQ(position, std::numeric_limits<int32_t>::min() + 8);
}

}  // namespace
}  // namespace xsub::bitstream
