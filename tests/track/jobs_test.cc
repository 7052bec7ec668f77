// The default number of jobs follows the processors the process may run on, not the machine's.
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

}  // namespace
}  // namespace xsub::track
