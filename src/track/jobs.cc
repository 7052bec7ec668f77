#include "xsub/track/jobs.hpp"

#include "xsub/track/memory.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstddef>
#include <thread>

namespace xsub::track {
namespace {

// The processors in this process's affinity mask, or 0 when they cannot be learnt.
int32_t ProcessorsToRunOn() {
#if defined(__linux__)
  // The mask grows with the processors the kernel knows of; a set too small is refused (EINVAL).
  for (std::size_t processors = 1024; processors <= (std::size_t{1} << 20); processors *= 2) {
    cpu_set_t* const set = CPU_ALLOC(processors);
    if (set == nullptr) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    const bool read = sched_getaffinity(0, size, set) == 0;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<int32_t>(count);
  }
  return 0;
#else
  return 0;
#endif
}

}  // namespace

int32_t DefaultJobs(int32_t frameWidth, int32_t frameHeight) {
  int32_t processors = ProcessorsToRunOn();
  if (processors <= 0) processors = static_cast<int32_t>(std::thread::hardware_concurrency());
  const int32_t jobs = std::clamp<int32_t>(processors, 1, kMostJobs);
  if (frameWidth <= 0 || frameHeight <= 0) return jobs;
  return JobsForFrame(jobs, frameWidth, frameHeight);
}

}  // namespace xsub::track
