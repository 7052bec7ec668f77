#include "track/base/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace xsub::track {

void ForEachItem(std::size_t count, int32_t jobs,
                 const std::function<void(std::size_t item, std::size_t worker)>& work) {
  const std::size_t workers =
      std::min<std::size_t>(count, static_cast<std::size_t>(std::max<int32_t>(jobs, 1)));
  if (workers <= 1) {
    for (std::size_t item = 0; item < count; ++item) work(item, 0);
    return;
  }
  std::atomic<std::size_t> nextItem{0};
  std::atomic<bool> failed{false};
  std::vector<std::exception_ptr> errors(count);
  auto run = [&](std::size_t worker) {
    while (!failed.load(std::memory_order_relaxed)) {
      const std::size_t item = nextItem.fetch_add(1, std::memory_order_relaxed);
      if (item >= count) return;
      try {
        work(item, worker);
      } catch (...) {
        errors[item] = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  // A thread the system cannot start (a process at its limit of threads) leaves its share to
  // those that did start, the caller's among them: the items and their results are the same.
  for (std::size_t worker = 1; worker < workers; ++worker) {
    try {
      threads.emplace_back(run, worker);
    } catch (const std::system_error&) {
      break;
    }
  }
  run(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace xsub::track
