/*
 * Hand-filled reductions are turned into both index layouts and compared as hex text, so the
 * expected bytes do not depend on how Reduce chooses colours.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/test_util.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

using ::xsub::test::ToHex;

// Pairs form across row ends: in the 3 x 2 case the second byte, 32, joins the last index of row
// one to the first of row two.
TEST(PixelLayouts, PackTwoPerByteWithTheLeftPixelHigh) {
  const struct {
    const char* name;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> indices;
    const char* packed;
    const char* onePerByte;
  } cases[] = {
      {"odd count leaves the last low nibble 0",
       5,
       1,
       {1, 2, 3, 0, 1},
       "12 30 10",
       "01 02 03 00 01"},
      {"rows run on without padding", 3, 2, {3, 3, 3, 2, 2, 2}, "33 32 22", "03 03 03 02 02 02"},
      {"one pixel", 1, 1, {2}, "20", "02"},
  };
  for (const auto& c : cases) {
    Reduction reduction;
    reduction.width = c.width;
    reduction.height = c.height;
    reduction.indices = c.indices;
    EXPECT_EQ(ToHex(PackTwoPerByte(reduction)), c.packed) << c.name;
    EXPECT_EQ(ToHex(OneIndexPerByte(reduction)), c.onePerByte) << c.name;
  }
}

}  // namespace
}  // namespace xsub::reduce
