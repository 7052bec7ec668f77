#include "track/base/parallel.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace xsub::track {
namespace {

TEST(Parallel, RunsEveryItemOnceWithWorkersOfItsOwn) {
  for (const int32_t jobs : {1, 3, 8}) {
    std::vector<int> runs(100, 0);
    std::vector<std::size_t> workerOf(100);
    ForEachItem(runs.size(), jobs, [&](std::size_t item, std::size_t worker) {
      // No lock is needed: an item runs once, so no two threads write the same element.
      ++runs[item];
      workerOf[item] = worker;
    });
    for (std::size_t item = 0; item < runs.size(); ++item) {
      ASSERT_EQ(runs[item], 1) << item << " with " << jobs << " jobs";
      ASSERT_LT(workerOf[item], static_cast<std::size_t>(jobs));
    }
  }
}

// A process that may start no more threads: the items are still done, by the caller's thread,
// and no std::system_error escapes. The limit holds only for a user other than root, so root
// takes another user's id first; the child ends with _exit so that no sanitizer starts a
// thread of its own after.
[[noreturn]] void RunItemsStartingNoThread() {
  if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
  const rlimit none{1, 1};
  if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(4);
  std::vector<int> runs(50, 0);
  try {
    ForEachItem(runs.size(), 8, [&](std::size_t item, std::size_t) { ++runs[item]; });
  } catch (...) {
    _exit(2);
  }
  for (const int count : runs) {
    if (count != 1) _exit(1);
  }
  _exit(0);
}

TEST(ParallelDeathTest, DoesEveryItemWhenNoThreadCanStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunItemsStartingNoThread(), ::testing::ExitedWithCode(0), "");
}

TEST(Parallel, RethrowsTheFailureOfTheFirstItemWhateverTheJobCount) {
  for (const int32_t jobs : {1, 2, 8}) {
    try {
      ForEachItem(50, jobs, [](std::size_t item, std::size_t) {
        // The later failure comes first in time, so that order of items, not of threads, decides.
        if (item == 30) throw std::runtime_error("item 30");
        if (item == 7) {
          // With several workers the 20 ms let item 30 fail first; a loop that kept the first
          // exception caught would then report the wrong item.
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          throw std::runtime_error("item 7");
        }
      });
      ADD_FAILURE() << "no error with " << jobs << " jobs";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "item 7") << jobs << " jobs";
    }
  }
}

TEST(Parallel, TakesNoThreadsForNoItems) {
  bool ran = false;
  ForEachItem(0, 8, [&](std::size_t, std::size_t) { ran = true; });
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace xsub::track
