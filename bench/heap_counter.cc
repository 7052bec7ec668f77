/*
 * Measures the most heap one call holds by installing a block source that wraps malloc, realloc
 * and free. Its three functions keep one shared live total, from which Note raises two peaks.
 */
#include "heap_counter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/heap.h"

namespace xsub::bench {
namespace {

// Each block carries its size in a header of its own, so resize and release know what goes.
constexpr std::size_t kHeader = 16;

struct Counts {
  std::size_t live = 0;
  HeapPeak peak;
} counts;

void Note(std::size_t liveInPlace, std::size_t liveCopying) {
  counts.peak.inPlace = std::max(counts.peak.inPlace, liveInPlace);
  counts.peak.copying = std::max(counts.peak.copying, liveCopying);
}

std::size_t& SizeOf(void* block) {
  // The block must be non-null and come from Allocate or Resize, or there is no header to read.
  return *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(block) - kHeader);
}

void* Allocate(std::size_t size) {
  auto* const raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (raw == nullptr) return nullptr;
  *reinterpret_cast<std::size_t*>(raw) = size;
  counts.live += size;
  Note(counts.live, counts.live);
  return raw + kHeader;
}

void Release(void* block) {
  counts.live -= SizeOf(block);
  std::free(static_cast<unsigned char*>(block) - kHeader);
}

void* Resize(void* block, std::size_t size) {
  const std::size_t old = SizeOf(block);
  // With 100 bytes live, growing a block from 40 to 60 notes 120 in place and 160 copying.
  Note(counts.live - old + size, counts.live + size);
  void* const moved = std::realloc(static_cast<unsigned char*>(block) - kHeader, size + kHeader);
  // A failed realloc leaves the old block valid, so its header and the live total stay unchanged.
  if (moved == nullptr) return nullptr;
  *static_cast<std::size_t*>(moved) = size;
  counts.live = counts.live - old + size;
  return static_cast<unsigned char*>(moved) + kHeader;
}

constexpr frame::BlockSource kCountingSource = {Allocate, Resize, Release};

}  // namespace

HeapPeak MeasureHeapPeak(const std::function<void()>& call) {
  counts = Counts{};
  frame::SetBlockSourceForTesting(&kCountingSource);
  call();
  frame::SetBlockSourceForTesting(nullptr);
  return counts.peak;
}

}  // namespace xsub::bench
