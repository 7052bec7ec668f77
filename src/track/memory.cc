#include "xsub/track/memory.hpp"

#include "track/pipeline/memory_budget.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace xsub::track {

int32_t JobsForFrame(int32_t jobs, int32_t width, int32_t height) {
  return JobsWithinBudget(jobs, PictureCost(width, height));
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Each job frees a picture's buffers, the reducer's tables and libass's bitmaps hundreds of
  // times a second; handed back to the system each time, they come back page fault by page
  // fault, and the system's bookkeeping for that is shared by every thread of the process.
  constexpr int kKeptFreeBytes = 256 << 20;
  constexpr int kLargestFromHeap = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
  mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
#endif
}

}  // namespace xsub::track
