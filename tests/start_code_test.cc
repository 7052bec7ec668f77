// ScanFrame: where the search stops, and that it reads nothing beyond byte last + 3.
#include "bitstream/start_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

using test::Bytes;
using test::FromHex;
using test::GuardedBuffer;

struct ScanResult {
  int32_t found;
  int32_t positionAfter;
  bool operator==(const ScanResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScanResult& r) {
  return out << "{found " << r.found << ", position " << r.positionAfter << "}";
}

ScanResult Scan(const uint8_t* data, int32_t position, int32_t last) {
  const int32_t found = ScanFrame(data, &position, last);
  return {found, position};
}

// The bytes the caller guarantees: last + 4 when there is anything to probe, none otherwise.
std::size_t GuaranteedSize(int32_t position, int32_t last) {
  return position > last ? 0 : static_cast<std::size_t>(last) + 4;
}

// Scans with exactly the guaranteed bytes before an inaccessible page, and again with the whole
// of bytes after one, so that a read beyond last + 3 or before data faults. Both must agree.
ScanResult GuardedScan(const Bytes& bytes, int32_t position, int32_t last) {
  const std::size_t size = GuaranteedSize(position, last);
  EXPECT_LE(size, bytes.size());
  GuardedBuffer endGuarded(size);
  endGuarded.CopyFrom(bytes.data());
  const ScanResult fromEnd = Scan(endGuarded.data(), position, last);

  GuardedBuffer startGuarded(bytes.size(), GuardedBuffer::Guard::kBefore);
  startGuarded.CopyFrom(bytes.data());
  const ScanResult fromStart = Scan(startGuarded.data(), position, last);
  EXPECT_EQ(fromEnd, fromStart);
  return fromEnd;
}

TEST(ScanFrame, ProbesFromThePositionToLastInclusive) {
  const Bytes bytes = FromHex("07 07 07 07 07 00 00 01 B6 07 07 07 07 07 07 07");
  const struct {
    int32_t position, last;
    ScanResult expected;
  } cases[] = {
      {0, 10, {1, 5}},  {0, 5, {1, 5}}, {0, 4, {0, 5}},  {5, 10, {1, 5}},
      {6, 10, {0, 11}}, {3, 2, {0, 3}}, {0, -1, {0, 0}}, {0, 0, {0, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GuardedScan(bytes, c.position, c.last), c.expected)
        << "from " << c.position << " to " << c.last;
  }
}

TEST(ScanFrame, FindsThePrefixTwoBytesBeforeItsOne) {
  const struct {
    const char* name;
    const char* hex;
    int32_t position, last;
    ScanResult expected;
  } cases[] = {
      {"a third zero before the prefix is not part of it",
       "07 00 00 00 01 07 07 07 07 07 07 07",
       0,
       8,
       {1, 2}},
      {"a prefix at the starting position is found at once",
       "00 00 01 00 00 01 07 07 07 07",
       0,
       5,
       {1, 0}},
      {"one byte on finds the next prefix", "00 00 01 00 00 01 07 07 07 07", 1, 5, {1, 3}},
      {"near misses at 0, 3 and 5 are passed over",
       "00 00 02 00 01 00 81 00 00 01 07 07 07",
       0,
       9,
       {1, 7}},
      {"a prefix at last is found", "07 07 00 00 01 07", 0, 2, {1, 2}},
      {"a prefix one byte beyond last is not, though its bytes are read",
       "07 00 00 01",
       0,
       0,
       {0, 1}},
      {"a prefix in a zero run one byte beyond last", "00 00 00 01 07 07", 0, 0, {0, 1}},
      {"the fourth byte plays no part (00)", "00 00 01 00", 0, 0, {1, 0}},
      {"the fourth byte plays no part (FF)", "00 00 01 FF", 0, 0, {1, 0}},
      {"a long zero run ends in the prefix", "00 00 00 00 00 00 00 01 07 07 07", 0, 7, {1, 5}},
      {"zeros without a one", "00 00 00 00 00 00 00 00 00 00 00 00", 0, 8, {0, 9}},
      {"01 00 00 is the wrong order", "01 00 00 07 07 07 07", 0, 3, {0, 4}},
      {"00 01 alone is too short", "07 00 01 07 07 07 07", 0, 3, {0, 4}},
      {"00 00 11 has a one bit but is not 01", "00 00 11 07 07 07", 0, 2, {0, 3}},
      {"00 00 81 neither", "00 00 81 07 07 07", 0, 2, {0, 3}},
      {"starting on the second zero misses the prefix", "00 00 01 07 07 07 07", 1, 3, {0, 4}},
      {"a last far below the position reads nothing", "00 00 01 07", 0, -5, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GuardedScan(FromHex(c.hex), c.position, c.last), c.expected) << c.name;
  }
}

// What lies in the three bytes after last decides whether a faster scan could be tempted to
// look beyond it: each content is exactly last + 4 bytes long, its end at an inaccessible page,
// for every last from 0 to 63 (so every alignment of data) and every starting position.
TEST(ScanFrame, StopsAtLastWithTheBufferEndingAtLastPlusFour) {
  enum class Content { kZeros, kOnlyAtLast, kZerosThenPrefixAtLast, kPrefixJustBeyondLast };
  for (int32_t last = 0; last < 64; ++last) {
    const std::size_t size = static_cast<std::size_t>(last) + 4;
    for (const Content content :
         {Content::kZeros, Content::kOnlyAtLast, Content::kZerosThenPrefixAtLast,
          Content::kPrefixJustBeyondLast}) {
      GuardedBuffer buffer(size);
      ScanResult expected{0, last + 1};
      switch (content) {
        case Content::kZeros:
          buffer.Fill(0x00);
          break;
        case Content::kOnlyAtLast:  // 07 ... 07 00 00 01 07
          buffer.Fill(0x07);
          buffer.data()[last] = buffer.data()[last + 1] = 0x00;
          buffer.data()[last + 2] = 0x01;
          expected = {1, last};
          break;
        case Content::kZerosThenPrefixAtLast:  // 00 ... 00 01 07
          buffer.Fill(0x00);
          buffer.data()[last + 2] = 0x01;
          buffer.data()[last + 3] = 0x07;
          expected = {1, last};
          break;
        case Content::kPrefixJustBeyondLast:  // 00 ... 00 01
          buffer.Fill(0x00);
          buffer.data()[last + 3] = 0x01;
          break;
      }
      for (int32_t start = 0; start <= last; ++start) {
        EXPECT_EQ(Scan(buffer.data(), start, last), expected)
            << "content " << static_cast<int>(content) << ", from " << start << " to " << last;
      }
    }
  }
}

// A page-sized buffer with both of its ends against inaccessible pages: the scan may start
// at the very first byte and read up to the very last.
TEST(ScanFrame, StaysInsideAPageGuardedOnBothSides) {
  const std::size_t page = test::SystemPageSize();
  const auto last = static_cast<int32_t>(page) - 4;
  GuardedBuffer buffer(page);
  const struct {
    const char* name;
    uint8_t fill;
    int32_t prefixAt;  // -1: none planted
    ScanResult expected;
  } cases[] = {
      {"all zeros", 0x00, -1, {0, last + 1}},
      {"no zero at all", 0x07, -1, {0, last + 1}},
      {"a prefix at the first byte", 0x07, 0, {1, 0}},
      {"a prefix at last among zeros", 0x00, last, {1, last}},
      {"a prefix at last among others", 0xFF, last, {1, last}},
      {"the prefix in the last three bytes is beyond last", 0x00, last + 1, {0, last + 1}},
  };
  for (const auto& c : cases) {
    buffer.Fill(c.fill);
    if (c.prefixAt >= 0) {
      buffer.data()[c.prefixAt] = buffer.data()[c.prefixAt + 1] = 0x00;
      buffer.data()[c.prefixAt + 2] = 0x01;
    }
    EXPECT_EQ(Scan(buffer.data(), 0, last), c.expected) << c.name;
  }
}

// With the position beyond last nothing is probed, so data may point at an inaccessible page.
TEST(ScanFrame, ReadsNothingWhenThePositionIsBeyondLast) {
  GuardedBuffer nothing(0);
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t position, last;
  } cases[] = {{3, 2}, {0, -1}, {1, 0}, {100, 5}, {0, kMin}, {kMax, kMax - 1}, {kMax, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Scan(nothing.data(), c.position, c.last), (ScanResult{0, c.position}))
        << "from " << c.position << " to " << c.last;
  }
}

// Random bytes, with prefixes and runs of zeros planted so that finds, near misses and long
// zero runs all occur.
Bytes PlantedBytes(std::mt19937& random, std::size_t size) {
  std::uniform_int_distribution<int> kind(0, 9), runLength(1, 40);
  Bytes bytes;
  while (bytes.size() < size) {
    switch (kind(random)) {
      case 0:
      case 1:
        bytes.insert(bytes.end(), {0x00, 0x00, 0x01});
        break;
      case 2:
      case 3:
        bytes.insert(bytes.end(), static_cast<std::size_t>(runLength(random)), 0x00);
        break;
      case 4:
        bytes.push_back(0x01);
        break;
      case 5:
        bytes.insert(bytes.end(), {0x00, 0x00});
        break;
      default:
        bytes.push_back(static_cast<uint8_t>(random()));
    }
  }
  bytes.resize(size);
  return bytes;
}

// Against the plain byte-by-byte search, from random positions to random lasts, each scan with
// its guaranteed last + 4 bytes ending at an inaccessible page (and so at varying alignments).
TEST(ScanFrame, MatchesAPlainSearchOnRandomBuffers) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> sizes(4, 300);
  for (int round = 0; round < 300; ++round) {
    const Bytes bytes = PlantedBytes(random, sizes(random));
    const auto maxLast = static_cast<int32_t>(bytes.size()) - 4;
    GuardedBuffer buffer(bytes.size());
    std::uniform_int_distribution<int32_t> lasts(-2, maxLast);
    for (int scan = 0; scan < 40; ++scan) {
      const int32_t last = lasts(random);
      const int32_t start =
          std::uniform_int_distribution<int32_t>(0, std::max(0, last + 2))(random);
      const std::size_t guaranteed = GuaranteedSize(start, last);
      uint8_t* const data = buffer.data() + bytes.size() - guaranteed;
      std::memcpy(data, bytes.data(), guaranteed);
      int32_t expectedPosition = start;
      const int32_t expectedFound =
          reference::ReferenceScanFrame(bytes.data(), &expectedPosition, last);
      ASSERT_EQ(Scan(data, start, last), (ScanResult{expectedFound, expectedPosition}))
          << "from " << start << " to " << last << " over " << test::ToHex(bytes);
    }
  }
}

// How a host walks a stream: scan, take the find, move one byte on, scan again. Every start
// code is found once, in order, the same as by the plain search; data sits at every offset
// from an aligned address.
TEST(ScanFrame, FindsEveryStartCodeInTurnAtAnyAlignment) {
  std::mt19937 random(8);
  for (int round = 0; round < 200; ++round) {
    const std::size_t offset = static_cast<std::size_t>(round) % 8;
    const Bytes bytes = PlantedBytes(random, 4 + static_cast<std::size_t>(random() % 400));
    Bytes block(offset + bytes.size());
    std::memcpy(block.data() + offset, bytes.data(), bytes.size());
    const uint8_t* const data = block.data() + offset;
    const auto last = static_cast<int32_t>(bytes.size()) - 4;
    std::vector<int32_t> found, expected;
    for (int32_t position = 0; ScanFrame(data, &position, last) == 1; ++position) {
      found.push_back(position);
    }
    for (int32_t position = 0; reference::ReferenceScanFrame(bytes.data(), &position, last) == 1;
         ++position) {
      expected.push_back(position);
    }
    ASSERT_EQ(found, expected) << test::ToHex(bytes);
  }
}

// last = INT32_MAX needs 2^31 + 3 bytes, of which only the final ones are real memory. The
// search ends there without overflowing the position; with no find, last + 1 wraps as 32-bit
// arithmetic does.
TEST(ScanFrame, EndsAtTheTopOfThePositionRange) {
  constexpr int32_t kLast = std::numeric_limits<int32_t>::max();
  constexpr std::size_t kSize = std::size_t{kLast} + 4;
  if constexpr (kSize > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
    // A 32-bit build: no object, reserved or not, may be that large.
    GTEST_SKIP() << "no 2 GiB objects in a 32-bit process";
  } else {
    test::FarWindow buffer(kSize, 32);
    if (!buffer.ok()) GTEST_SKIP() << "no room for a 2 GiB reservation";
    uint8_t* const tail = buffer.data() + kSize - 32;
    std::memset(tail, 0x00, 32);
    EXPECT_EQ(Scan(buffer.data(), kLast - 20, kLast),
              (ScanResult{0, std::numeric_limits<int32_t>::min()}));
    tail[31 - 1] = 0x01;  // byte kLast + 2
    EXPECT_EQ(Scan(buffer.data(), kLast - 20, kLast), (ScanResult{1, kLast}));
  }
}

}  // namespace
}  // namespace xsub::bitstream
