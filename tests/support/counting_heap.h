// Counts the library heap's bytes while one call runs, through the heap's test hook: for the
// tests that bound what the encoder holds, and for the benchmarks that report it.
#ifndef XSUB_TESTS_SUPPORT_COUNTING_HEAP_H_
#define XSUB_TESTS_SUPPORT_COUNTING_HEAP_H_

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>

#include "frame/heap.h"

namespace xsub::test {

struct HeapPeak {
  // The most bytes live at once, counting a resized block at its new size only: what a heap
  // that resizes in place (or moves pages) holds.
  std::size_t inPlace = 0;
  // The same when every resize copies: old and new block are both live for a moment.
  std::size_t copying = 0;
};

class CountingHeap {
 public:
  // Runs call with the counting block source installed; call must give back what it takes
  // (freemem for a packet) before it returns, as the source is gone behind it. Not
  // thread-safe: nothing else may use the library meanwhile.
  static HeapPeak MeasurePeak(const std::function<void()>& call) {
    counts_ = Counts{};
    frame::SetBlockSourceForTesting(&kSource);
    call();
    frame::SetBlockSourceForTesting(nullptr);
    return counts_.peak;
  }

  // The bytes live now, inside a call that MeasurePeak runs.
  static std::size_t LiveBytes() { return counts_.live; }

 private:
  // Each block carries its size in a header of its own, so resize and release know what goes.
  static constexpr std::size_t kHeader = 16;

  struct Counts {
    std::size_t live = 0;
    HeapPeak peak;
  };
  static Counts counts_;

  static void Note(std::size_t liveInPlace, std::size_t liveCopying) {
    counts_.peak.inPlace = std::max(counts_.peak.inPlace, liveInPlace);
    counts_.peak.copying = std::max(counts_.peak.copying, liveCopying);
  }
  static std::size_t& SizeOf(void* block) {
    return *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(block) - kHeader);
  }
  static void* Allocate(std::size_t size) {
    auto* const raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (raw == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(raw) = size;
    counts_.live += size;
    Note(counts_.live, counts_.live);
    return raw + kHeader;
  }
  static void Release(void* block) {
    counts_.live -= SizeOf(block);
    std::free(static_cast<unsigned char*>(block) - kHeader);
  }
  static void* Resize(void* block, std::size_t size) {
    const std::size_t old = SizeOf(block);
    Note(counts_.live - old + size, counts_.live + size);
    void* const moved = std::realloc(static_cast<unsigned char*>(block) - kHeader, size + kHeader);
    if (moved == nullptr) return nullptr;
    *static_cast<std::size_t*>(moved) = size;
    counts_.live = counts_.live - old + size;
    return static_cast<unsigned char*>(moved) + kHeader;
  }
  static constexpr frame::BlockSource kSource = {Allocate, Resize, Release};
};

inline CountingHeap::Counts CountingHeap::counts_;

}  // namespace xsub::test

#endif  // XSUB_TESTS_SUPPORT_COUNTING_HEAP_H_
