// Counts the library heap's bytes while one call runs, through the heap's test hook.
#ifndef XSUB_BENCH_HEAP_COUNTER_H_
#define XSUB_BENCH_HEAP_COUNTER_H_

#include <cstddef>
#include <functional>

namespace xsub::bench {

struct HeapPeak {
  // The most bytes live at once, counting a resized block at its new size only: what a heap
  // that resizes in place (or moves pages) holds.
  std::size_t inPlace = 0;
  // The same when every resize copies: old and new block are both live for a moment.
  std::size_t copying = 0;
};

// Runs call with a counting block source installed; call must release what it allocates or
// hand it back through freemem() before it returns. Not thread-safe: nothing else may use the
// library meanwhile.
HeapPeak MeasureHeapPeak(const std::function<void()>& call);

}  // namespace xsub::bench

#endif  // XSUB_BENCH_HEAP_COUNTER_H_
