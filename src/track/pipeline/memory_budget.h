// The memory the jobs of a run share for their pictures. A job takes an item's cost from the
// budget before it makes the item's pictures and gives it back when they are encoded, waiting
// while too little is left: small pictures run on every job, large ones on fewer at a time, so
// that a run costs about the same for any picture size (8192 x 4320 pictures would otherwise
// hold a quarter of a gigabyte a job).
#ifndef XSUB_TRACK_PIPELINE_MEMORY_BUDGET_H_
#define XSUB_TRACK_PIPELINE_MEMORY_BUDGET_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace xsub::track {

// What each job may hold at once for the picture it works on, as the README promises.
inline constexpr uint64_t kJobPictureBytes = uint64_t{40} << 20;
// What a picture costs its job a pixel while it is made, reduced and encoded: its indices, its
// RGBA and the reducer's work beside them (measured: 7.3 bytes on 8192 x 4320 PGS pictures).
inline constexpr uint64_t kBytesPerPicturePixel = 8;

// The most that making a picture of width x height costs its job.
uint64_t PictureCost(int64_t width, int64_t height);

class MemoryBudget {
 public:
  // The budget of jobs jobs (at least one).
  explicit MemoryBudget(int32_t jobs);

  // Holds its bytes of the budget until it is destroyed.
  class Lease {
   public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

   private:
    friend class MemoryBudget;
    Lease(MemoryBudget& budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    MemoryBudget& budget_;
    uint64_t bytes_;
  };

  // Waits until bytes are free, in the order the jobs asked, and takes them. An item that costs
  // more than the whole budget waits for all of it and runs alone.
  [[nodiscard]] Lease Take(uint64_t bytes);

  uint64_t total() const { return total_; }

 private:
  void Give(uint64_t bytes);

  const uint64_t total_;
  std::mutex lock_;
  std::condition_variable changed_;
  uint64_t free_;
  uint64_t nextTicket_ = 0;  // the next asker's place in line
  uint64_t serving_ = 0;     // the place in line that may take next
};

// How many of jobs jobs the budget lets work at once on items that each cost itemBytes: at
// least one, at most jobs.
int32_t JobsWithinBudget(int32_t jobs, uint64_t itemBytes);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PIPELINE_MEMORY_BUDGET_H_
