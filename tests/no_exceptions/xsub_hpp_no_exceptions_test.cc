// xsub.hpp in a host built without exceptions: value() of a failed Result cannot throw, so it
// says what was misused and aborts, as the header documents.
#include <gtest/gtest.h>

#include "xsub.hpp"

#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
#error "this test must be built without exceptions"
#endif

namespace xsub {
namespace {

TEST(XsubHppWithoutExceptionsDeathTest, ValueOfAFailedResultAbortsWithTheError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)ParseHeader({}).value().width,
               "value\\(\\) of a failed result \\(truncated-header: 0 bytes");
}

TEST(XsubHppWithoutExceptions, ValueOfAGoodResultIsTheValue) {
  const Result<int> good = 7;
  EXPECT_EQ(good.value(), 7);
}

}  // namespace
}  // namespace xsub
