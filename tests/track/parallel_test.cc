/*
 * Checks that ForEachItem runs each item once under a worker number below the job count, reports
 * the failure of the earliest item whatever the timing, and calls nothing when there are no items.
 */
#include "track/parallel.h"

#include <gtest/gtest.h>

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
