/*
 * Checks the 64-bit loads, the store and the portable byte swap against literal values, and that
 * swap against ByteSwap64 too.
 */
#include "codec/format/big_endian.h"

#include <gtest/gtest.h>

namespace xsub::codec {
namespace {

TEST(BigEndian, PutsTheFirstByteOnTop) {
  const uint8_t bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(LoadBigEndian64(bytes), 0x0123456789ABCDEFu);
  EXPECT_EQ(LoadLittleEndian64(bytes), 0xEFCDAB8967452301u);
  // The 0xEE at either end must survive: a store one byte too wide changes stored[0] or stored[9].
  uint8_t stored[10] = {0xEE, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE};
  StoreBigEndian64(stored + 1, 0xF0E1D2C3B4A59687u);
  const uint8_t expected[10] = {0xEE, 0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0xEE};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(stored[i], expected[i]) << "byte " << i;
}

TEST(BigEndian, PortableSwapMatchesTheBuiltOne) {
  for (const uint64_t value : {0x0ull, 0x0123456789ABCDEFull, 0xFF00000000000001ull,
                               0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
    EXPECT_EQ(ByteSwap64Portable(value), ByteSwap64(value)) << std::hex << value;
  }
  // Agreement alone would pass if both swaps shared a mistake, so a literal pins one result.
  EXPECT_EQ(ByteSwap64Portable(0x0123456789ABCDEFull), 0xEFCDAB8967452301ull);
}

}  // namespace
}  // namespace xsub::codec
