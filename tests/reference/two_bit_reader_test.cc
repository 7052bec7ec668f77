// The literal two-bit reader, group by group. The library's decoder is held to the reference
// decoder built on it in decoder_differential_test.cc and decoder_fast_paths_test.cc.
#include "reference/two_bit_reader.h"

#include <gtest/gtest.h>

#include "support/test_util.h"

namespace xsub::reference {
namespace {

using test::Bytes;
using test::FromHex;

TEST(ReadTwoBits, TakesTheGroupsOfEachByteMostSignificantFirst) {
  const Bytes data = FromHex("B4 1E");  // 10 11 01 00, 00 01 11 10
  const int32_t expectedGroups[] = {2, 3, 1, 0, 0, 1, 3, 2};
  const int32_t expectedBytePos[] = {1, 1, 1, 1, 2, 2, 2, 2};
  uint8_t pairIndex = kByteAligned;
  int32_t currentByte = 0, bytePos = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(ReadTwoBits(data.data(), &pairIndex, &currentByte, &bytePos), expectedGroups[i])
        << "group " << i;
    EXPECT_EQ(bytePos, expectedBytePos[i]) << "group " << i;
    EXPECT_EQ(pairIndex, i % 4) << "group " << i;
  }
}

TEST(ReadTwoBits, ByteAlignedStateSkipsTheRestOfTheByte) {
  const Bytes data = FromHex("B4 1E");
  uint8_t pairIndex = kByteAligned;
  int32_t currentByte = 0, bytePos = 0;
  EXPECT_EQ(ReadTwoBits(data.data(), &pairIndex, &currentByte, &bytePos), 2);
  pairIndex = kByteAligned;
  EXPECT_EQ(ReadTwoBits(data.data(), &pairIndex, &currentByte, &bytePos), 0);  // 1E's first
  EXPECT_EQ(ReadTwoBits(data.data(), &pairIndex, &currentByte, &bytePos), 1);
  EXPECT_EQ(bytePos, 2);
  EXPECT_EQ(currentByte, 0x1E);
}

}  // namespace
}  // namespace xsub::reference
