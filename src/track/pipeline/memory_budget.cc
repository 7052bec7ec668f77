#include "track/pipeline/memory_budget.h"

#include <algorithm>

namespace xsub::track {

uint64_t PictureCost(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  // Packets hold an even number of rows, so an odd picture gains one.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height + height % 2) *
         kBytesPerPicturePixel;
}

MemoryBudget::MemoryBudget(int32_t jobs)
    : total_(kJobPictureBytes * static_cast<uint64_t>(std::max(jobs, 1))), free_(total_) {}

MemoryBudget::Lease::~Lease() { budget_.Give(bytes_); }

MemoryBudget::Lease MemoryBudget::Take(uint64_t bytes) {
  bytes = std::min(bytes, total_);
  std::unique_lock<std::mutex> hold(lock_);
  // First come, first served: a large item is not passed over for ever by small ones.
  const uint64_t ticket = nextTicket_++;
  changed_.wait(hold, [&] { return serving_ == ticket && free_ >= bytes; });
  free_ -= bytes;
  ++serving_;
  hold.unlock();
  changed_.notify_all();
  return Lease(*this, bytes);
}

void MemoryBudget::Give(uint64_t bytes) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    free_ += bytes;
  }
  changed_.notify_all();
}

int32_t JobsWithinBudget(int32_t jobs, uint64_t itemBytes) {
  jobs = std::max(jobs, 1);
  if (itemBytes == 0) return jobs;
  const uint64_t total = kJobPictureBytes * static_cast<uint64_t>(jobs);
  return static_cast<int32_t>(
      std::clamp<uint64_t>(total / itemBytes, 1, static_cast<uint64_t>(jobs)));
}

}  // namespace xsub::track
