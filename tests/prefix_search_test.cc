// The prefix search behind ScanFrame: the vector path against the memchr fallback and a probe
// of every position, on data dense with zeros and ones, and the bounds of its reads.
#include <gtest/gtest.h>

#include <random>

#include "bitstream/start_code.h"
#include "support/builds.h"
#include "support/guard_page.h"
#include "support/test_util.h"

namespace xsub::bitstream {
namespace {

int64_t ProbeEveryPosition(const uint8_t* data, int64_t from, int64_t last) {
  for (int64_t p = from; p <= last; ++p) {
    if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1) return p;
  }
  return -1;
}

// The dispatched search, then every build this CPU runs.
std::vector<cpu::Build<PrefixSearch>> Variants() {
  std::vector<cpu::Build<PrefixSearch>> variants = test::BuildsThisCpuRuns(kFindPrefixBuilds);
  variants.insert(variants.begin(), {"dispatched", FindPrefix, cpu::Always});
  return variants;
}

TEST(PrefixSearch, EveryVariantFindsWhatProbingEveryPositionFinds) {
  std::mt19937 random(1);
  std::vector<uint8_t> bytes(600);
  for (int round = 0; round < 20000; ++round) {
    // Mostly 00 and 01, so that near misses and prefixes sit at every offset of a vector step;
    // sometimes random bytes with a rare prefix.
    const bool dense = round % 3 != 0;
    for (uint8_t& byte : bytes) {
      byte = dense ? static_cast<uint8_t>(random() % 5 == 0   ? 1
                                          : random() % 3 == 0 ? 7
                                                              : 0)
                   : static_cast<uint8_t>(random());
    }
    const int64_t from = random() % 580;
    const int64_t last = from + static_cast<int64_t>(random() % static_cast<uint64_t>(597 - from));
    const int64_t expected = ProbeEveryPosition(bytes.data(), from, last);
    for (const auto& v : Variants()) {
      ASSERT_EQ(v.entry(bytes.data(), from, last), expected)
          << v.name << " from " << from << " to " << last;
    }
  }
}

TEST(PrefixSearch, ReadsOnlyFromTheStartToLastPlusTwo) {
  // The bytes from .. last + 2 alone, between inaccessible pages; a prefix at last, one that
  // would end one byte too far, and none, at every length across a vector step.
  for (int64_t length = 3; length <= 300; ++length) {
    for (const int kind : {0, 1, 2}) {
      test::GuardedBuffer after(static_cast<std::size_t>(length));
      after.Fill(0x07);
      uint8_t* const data = after.data();
      if (kind == 0) {
        data[length - 3] = 0, data[length - 2] = 0, data[length - 1] = 1;
      } else if (kind == 1) {
        data[length - 2] = 0, data[length - 1] = 0;
      }
      const int64_t last = length - 3;
      const int64_t expected = kind == 0 ? last : -1;
      test::GuardedBuffer before(static_cast<std::size_t>(length),
                                 test::GuardedBuffer::Guard::kBefore);
      before.CopyFrom(data);
      for (const auto& v : Variants()) {
        EXPECT_EQ(v.entry(data, 0, last), expected) << v.name << " length " << length;
        EXPECT_EQ(v.entry(before.data(), 0, last), expected) << v.name << " length " << length;
      }
    }
  }
}

}  // namespace
}  // namespace xsub::bitstream
