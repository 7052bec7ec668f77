// The default number of jobs follows the processors the process may run on, not the machine's,
// and the memory budget of the frame.
#include "xsub/track/jobs.hpp"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <vector>

namespace xsub::track {
namespace {

#if defined(__linux__)
TEST(DefaultJobs, IsOneForEachProcessorOfTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
  }
  EXPECT_EQ(DefaultJobs(), std::min<int32_t>(static_cast<int32_t>(allowed.size()), kMostJobs));
  // As taskset -c would run the tool: one processor, then two, of those this test may use.
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    if (allowed.size() < count) continue;
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (std::size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &narrowed);
    ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    EXPECT_EQ(DefaultJobs(), static_cast<int32_t>(count));
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
  }
}
#endif

TEST(DefaultJobs, FitsTheMemoryBudgetOfTheFrame) {
  const int32_t processors = DefaultJobs();
  // Pictures of 8 bytes a pixel against 40 MB a job: a 1080-line frame leaves every processor
  // its job; a frame of 65535 x 65535 (some 34 GB a picture) runs one at a time.
  const struct {
    int32_t width;
    int32_t height;
    int32_t jobs;
  } cases[] = {
      {0, 0, processors},
      {1920, 1080, processors},
      {65535, 65535, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultJobs(c.width, c.height), c.jobs) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace xsub::track
