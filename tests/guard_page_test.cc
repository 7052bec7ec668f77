/*
 * Fills each ten-byte buffer whole, which must succeed, then expects the write just outside its
 * guarded side to die.
 */
#include "support/guard_page.h"

#include <gtest/gtest.h>

namespace xsub::test {
namespace {

TEST(GuardedBuffer, FaultsOnTheFirstByteOutside) {
  GuardedBuffer after(10);
  after.Fill(1);
  EXPECT_DEATH(after.data()[10] = 0, "");
  GuardedBuffer before(10, GuardedBuffer::Guard::kBefore);
  before.Fill(1);
  EXPECT_DEATH(before.data()[-1] = 0, "");
}

}  // namespace
}  // namespace xsub::test
