#include "track/pipeline/memory_budget.h"

#include <algorithm>

namespace xsub::track {

uint64_t PictureCost(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  // Packets hold an even number of rows, so an odd picture gains one.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height + height % 2) *
         kBytesPerPicturePixel;
}

int32_t JobsWithinBudget(int32_t jobs, uint64_t itemBytes) {
  jobs = std::max(jobs, 1);
  if (itemBytes == 0) return jobs;
  const uint64_t total = kJobPictureBytes * static_cast<uint64_t>(jobs);
  return static_cast<int32_t>(
      std::clamp<uint64_t>(total / itemBytes, 1, static_cast<uint64_t>(jobs)));
}

}  // namespace xsub::track
