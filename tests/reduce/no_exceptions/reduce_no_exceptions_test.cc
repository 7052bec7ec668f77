// The reducer's header in a host built without exceptions: value() of a failed Result cannot
// throw, so it says what was misused and aborts.
#include <gtest/gtest.h>

#include "xsub/reduce.hpp"

#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
#error "this test must be built without exceptions"
#endif

namespace xsub::reduce {
namespace {

TEST(ReduceWithoutExceptionsDeathTest, ValueOfAFailedResultAbortsWithTheError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)Reduce({nullptr, -1, 1, 0}).value().width,
               "value\\(\\) of a failed result \\(negative-size: ");
}

TEST(ReduceWithoutExceptions, ValueOfAGoodResultIsTheValue) {
  const Result<int> good = 7;
  EXPECT_EQ(good.value(), 7);
}

}  // namespace
}  // namespace xsub::reduce
