// The search for the end of a stretch of equal bytes: the vector path against the word-at-a-time
// fallback and a plain loop, and the bound of its reads.
#include "codec/encode/byte_search.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

#include "support/builds.h"
#include "support/guard_page.h"
#include "support/test_util.h"

namespace xsub::codec {
namespace {

std::size_t PlainFindOtherByte(const uint8_t* bytes, std::size_t from, std::size_t to,
                               uint8_t value) {
  for (std::size_t i = from; i < to; ++i) {
    if (bytes[i] != value) return i;
  }
  return to;
}

// The dispatched search, then every build this CPU runs.
std::vector<cpu::Build<OtherByteSearch>> Variants() {
  std::vector<cpu::Build<OtherByteSearch>> variants = test::BuildsThisCpuRuns(kFindOtherByteBuilds);
  variants.insert(variants.begin(), {"dispatched", FindOtherByte, cpu::Always});
  return variants;
}

TEST(ByteSearch, EveryVariantFindsWhatAPlainLoopFinds) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(700);
  for (int round = 0; round < 4000; ++round) {
    const auto value = static_cast<uint8_t>(random() % 3);
    // Long stretches of the value with a few others, so that every step size meets an end.
    for (uint8_t& byte : bytes) byte = random() % 97 == 0 ? static_cast<uint8_t>(random()) : value;
    const std::size_t from = random() % bytes.size();
    const std::size_t to = from + random() % (bytes.size() - from + 1);
    const std::size_t expected = PlainFindOtherByte(bytes.data(), from, to, value);
    for (const auto& v : Variants()) {
      ASSERT_EQ(v.entry(bytes.data(), from, to, value), expected)
          << v.name << " from " << from << " to " << to;
    }
  }
}

TEST(ByteSearch, FindsAnEndAtEveryOffsetOfAVectorStep) {
  for (std::size_t length = 0; length <= 300; ++length) {
    std::vector<uint8_t> bytes(length + 1, 0x33);
    bytes[length] = 0x30;  // the high nibble alone still matches a colour 3 run
    for (const auto& v : Variants()) {
      EXPECT_EQ(v.entry(bytes.data(), 0, bytes.size(), 0x33), length) << v.name;
      EXPECT_EQ(v.entry(bytes.data(), 0, length, 0x33), length) << v.name << ": none before to";
    }
  }
}

// The vector paths step from a 32-byte boundary of the address, in blocks of 256 and 128
// bytes: every start against that boundary, and ends around each block's edges.
TEST(ByteSearch, FindsAnEndFromEveryAlignment) {
  std::vector<uint8_t> bytes(64 + 700, 0x22);
  for (std::size_t from = 0; from < 64; ++from) {
    for (const std::size_t length : std::initializer_list<std::size_t>{
             0,   1,   31,  32,  33,  63,  64,  95,  96,  127, 128, 129,
             160, 255, 256, 257, 383, 384, 385, 511, 512, 513, 600}) {
      const std::size_t end = from + length;
      bytes[end] = 0x21;
      for (const auto& v : Variants()) {
        EXPECT_EQ(v.entry(bytes.data(), from, bytes.size(), 0x22), end)
            << v.name << " from " << from << ", " << length << " matching";
        EXPECT_EQ(v.entry(bytes.data(), from, end, 0x22), end)
            << v.name << " from " << from << " to " << end;
      }
      bytes[end] = 0x22;
    }
  }
}

TEST(ByteSearch, ReadsNothingAtOrBeyondTo) {
  for (std::size_t size = 0; size <= 300; ++size) {
    test::GuardedBuffer buffer(size);
    buffer.Fill(0x11);
    for (const auto& v : Variants()) {
      EXPECT_EQ(v.entry(buffer.data(), 0, size, 0x11), size) << v.name << " size " << size;
    }
  }
  test::GuardedBuffer before(64, test::GuardedBuffer::Guard::kBefore);
  before.Fill(0x22);
  for (const auto& v : Variants()) {
    EXPECT_EQ(v.entry(before.data(), 0, 64, 0x22), 64u) << v.name;
  }
}

}  // namespace
}  // namespace xsub::codec
