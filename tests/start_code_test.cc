// ScanFrame: where the search stops, and that it reads nothing beyond byte last + 3.
#include "bitstream/start_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "guard_page.h"
#include "test_util.h"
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

}  // namespace
}  // namespace xsub::bitstream
