// The library's own heap. Every packet handed to a host comes from here and goes back through
// freemem(); the heap remembers each live block, so it can refuse pointers it never gave out and
// release everything still held when the library is unloaded.
#ifndef XSUB_SRC_FRAME_HEAP_H_
#define XSUB_SRC_FRAME_HEAP_H_

#include <cstddef>
#include <memory>

namespace xsub::frame {

// Where the heap's blocks come from. Tests swap it to make allocation fail on demand.
struct BlockSource {
  void* (*allocate)(std::size_t size);
  void* (*resize)(void* block, std::size_t size);
  void (*release)(void* block);
};

// All four are safe to call from any thread at any time, also during and after the release
// that unloading performs.
// Null when memory runs out. A size of 0 is served as 1 so every block has its own address.
void* HeapAllocate(std::size_t size) noexcept;
// Null when memory runs out or block is not live; the block is then unchanged and still live.
void* HeapResize(void* block, std::size_t size) noexcept;
// Ignores null, pointers the heap did not hand out and blocks already released.
void HeapRelease(void* block) noexcept;
// What unloading does: releases every live block, then the allocator behind them (on Windows,
// the private heap; the next allocation makes a new one).
void HeapReleaseAll() noexcept;
std::size_t HeapLiveBlockCount() noexcept;

// Null restores the default source. Only for tests; release what was allocated from one source
// before switching to another.
void SetBlockSourceForTesting(const BlockSource* source) noexcept;

// Owns a scratch block for the length of one call.
struct HeapDeleter {
  void operator()(void* block) const noexcept { HeapRelease(block); }
};
template <typename T>
using HeapPtr = std::unique_ptr<T, HeapDeleter>;

}  // namespace xsub::frame

#endif  // XSUB_SRC_FRAME_HEAP_H_
