// The memory the jobs share: large pictures run on fewer jobs at a time, one larger than the
// whole budget on one.
#include "track/pipeline/memory_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "stand_in_reducer.h"
#include "track/pipeline/pipeline.h"
#include "xsub/track/memory.hpp"

namespace xsub::track {
namespace {

TEST(MemoryBudget, CostsAPictureItsEvenRows) {
  struct Case {
    int64_t width;
    int64_t height;
    uint64_t cost;
  };
  const std::vector<Case> cases = {
      {0, 100, 0},
      {100, -1, 0},
      {4, 3, 4 * 4 * 8},
      {1920, 1080, uint64_t{1920} * 1080 * 8},
      {8192, 4320, uint64_t{8192} * 4320 * 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureCost(c.width, c.height), c.cost) << c.width << " x " << c.height;
  }
}

TEST(MemoryBudget, LetsFewerJobsWorkOnLargerPictures) {
  struct Case {
    int32_t jobs;
    int64_t width;
    int64_t height;
    int32_t allowed;
  };
  const std::vector<Case> cases = {
      {6, 1920, 1080, 6},  // 16.6 MB a picture, inside 40 MB a job
      {6, 3840, 2160, 3},  // 66 MB a picture, 240 MB for all
      {6, 8192, 4320, 1},  // 283 MB, more than all six jobs' share: one at a time
      {16, 8192, 4320, 2}, {1, 8192, 4320, 1}, {0, 720, 576, 1}, {6, 0, 0, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JobsWithinBudget(c.jobs, PictureCost(c.width, c.height)), c.allowed)
        << c.jobs << " jobs, " << c.width << " x " << c.height;
    EXPECT_EQ(JobsForFrame(c.jobs, static_cast<int32_t>(c.width), static_cast<int32_t>(c.height)),
              c.allowed);
  }
}

// Items of a frame, each waiting a little for another to start beside it. Of an 8192 x 4320
// frame they once ran four at a time on four jobs, a quarter of a gigabyte each; a script whose
// attached fonts each job's renderers decode again ran eight at a time, 155 MB a job.
class CostlyPlan final : public PicturePlan {
 public:
  CostlyPlan(int32_t width, int32_t height, uint64_t workerBytes)
      : width_(width), height_(height), workerBytes_(workerBytes) {}
  int32_t FrameWidth() const override { return width_; }
  int32_t FrameHeight() const override { return height_; }
  uint64_t WorkerBytes() const override { return workerBytes_; }
  std::size_t ItemCount() const override { return 4; }
  bool ContinuesPrevious(std::size_t) const override { return false; }
  ItemSpan SpanOf(std::size_t item) const override {
    return {static_cast<uint32_t>(item * 1000), static_cast<uint32_t>(item * 1000 + 500)};
  }
  void MakePictures(std::size_t item, std::size_t, PictureOut& out) override {
    {
      std::unique_lock<std::mutex> hold(lock_);
      most_ = std::max(most_, ++active_);
      changed_.notify_all();
      changed_.wait_for(hold, std::chrono::milliseconds(20), [&] { return active_ > 1; });
      --active_;
    }
    TimedPicture timed;
    timed.startMs = SpanOf(item).startMs;
    timed.endMs = SpanOf(item).endMs;
    timed.picture = {2, 2, std::vector<uint8_t>(16, 255)};
    out.Take(std::move(timed));
  }
  int most() const { return most_; }

 private:
  const int32_t width_;
  const int32_t height_;
  const uint64_t workerBytes_;
  std::mutex lock_;
  std::condition_variable changed_;
  int active_ = 0;
  int most_ = 0;
};

TEST(MemoryBudget, RunsOneAtATimeWhatCostsAJobMoreThanItsShare) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
    uint64_t workerBytes;
    int most;
  };
  const Case cases[] = {
      {"a huge frame", 8192, 4320, 0, 1},
      {"a worker holding large fonts", 64, 64, uint64_t{150} << 20, 1},
  };
  for (const Case& c : cases) {
    CostlyPlan plan(c.width, c.height, c.workerBytes);
    MemorySink sink;
    Report report;
    const EncodedTrack track =
        EncodePlanned(plan, testing::StandInReducer(testing::kWhiteBlackGrey), 4, {}, sink, report);
    EXPECT_EQ(track.pictures.size(), 4u) << c.what;
    EXPECT_EQ(plan.most(), c.most) << c.what;
  }
}

}  // namespace
}  // namespace xsub::track
