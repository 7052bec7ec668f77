// Runs work on items 0 to count - 1 on up to jobs threads. Each item's result goes to its own
// slot, so the outcome is the same for any number of jobs; the first exception thrown (by item
// order) is rethrown once all threads have stopped.
#ifndef XSUB_TRACK_BASE_PARALLEL_H_
#define XSUB_TRACK_BASE_PARALLEL_H_

#include <cstddef>
#include <cstdint>
#include <functional>

namespace xsub::track {

// work(item, worker) with worker in 0 to jobs - 1, one thread per worker, so that a worker may
// keep state (a renderer) that is not shared.
void ForEachItem(std::size_t count, int32_t jobs,
                 const std::function<void(std::size_t item, std::size_t worker)>& work);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BASE_PARALLEL_H_
