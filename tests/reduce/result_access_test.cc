// A Result of the reducer read the wrong way round: value() throws the error it holds, and the
// unchecked forms stop with a message, instead of reading a value that is not there.
#include <gtest/gtest.h>

#include <string>

#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

const uint8_t kPixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// The view claims 65536 pixels and 262144 bytes a row while kPixel holds only 4 bytes, so this is
// sound only because Reduce refuses the size before it reads a pixel.
Result<Reduction> TooWide() { return Reduce({kPixel, 65536, 1, 65536 * 4}); }

TEST(ReduceResult, ValueOfAFailedResultThrowsTheError) {
  try {
    (void)TooWide().value();
    // Without this line a value() that returned normally would let the test pass, since the checks
    // sit in the handler.
    FAIL() << "value() returned";
  } catch (const BadResultAccess& thrown) {
    EXPECT_EQ(thrown.error().code, Errc::kSizeTooLarge);
    EXPECT_NE(std::string(thrown.what()).find("65536 x 1 pixels"), std::string::npos)
        << thrown.what();
  }
  // The call above was on a temporary; this one is on a const named object, which can select
  // another overload of value().
  const Result<Reduction> bad = TooWide();
  EXPECT_THROW((void)bad.value(), BadResultAccess);
}

TEST(ReduceResult, ReadsAsTheResultOfXsubHppDoes) {
  const Result<Reduction> good = Reduce({kPixel, 1, 1, 4});
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good.value().width, 1);
  EXPECT_EQ(good.transform([](const Reduction& reduction) { return reduction.height; }).value(), 1);
  EXPECT_EQ(
      TooWide().transform([](const Reduction& reduction) { return reduction.height; }).error().code,
      Errc::kSizeTooLarge);
  // Recovery yields 0 and the fallback is -1, so a result of 0 shows that recover ran.
  const auto recover = [](const Error&) { return Result<int>(0); };
  EXPECT_EQ(Result<int>(Error{Errc::kBadIndices, ""}).or_else(recover).value_or(-1), 0);
  EXPECT_EQ(Result<int>(Error{Errc::kBadIndices, ""}).value_or(-1), -1);
  const auto half = [](int value) { return Result<int>(value / 2); };
  EXPECT_EQ(Result<int>(8).and_then(half).value_or(-1), 4);
}

using ReduceResultDeathTest = ::testing::Test;

TEST(ReduceResultDeathTest, UncheckedAccessToTheWrongSideStopsWithAMessage) {
  // This style runs the test binary anew for each death check instead of continuing in a forked
  // copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected text is a regular expression matched against stderr, hence the escaped
  // parenthesis here and the escaped star below.
  EXPECT_DEATH((void)TooWide()->width, "operator-> of a failed result \\(size-too-large: 65536");
  EXPECT_DEATH((void)(*TooWide()).height, "operator\\* of a failed result");
  EXPECT_DEATH((void)Reduce({kPixel, 1, 1, 4}).error(), "error\\(\\) of a result that holds");
}

}  // namespace
}  // namespace xsub::reduce
