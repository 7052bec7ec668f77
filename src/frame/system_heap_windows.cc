// A private heap keeps the library's blocks apart from the host's and from the C runtime's, and
// lets unloading return all of its memory in one call. It is created on first use, so that a
// load that is never used costs nothing and an allocation after the unload release still works.
#include <windows.h>

#include "frame/system_heap.h"

namespace xsub::frame {
namespace {

// Read and written only under the library heap's lock.
HANDLE privateHeap = nullptr;

}  // namespace

void* SystemAllocate(std::size_t size) noexcept {
  // Growable, with no maximum. The system's own serialisation stays on although every call
  // already holds the library heap's lock: turning it off would save next to nothing and leave
  // the heap unsound for any call that ever came from outside that lock.
  if (privateHeap == nullptr) privateHeap = HeapCreate(0, 0, 0);
  if (privateHeap == nullptr) return nullptr;
  return HeapAlloc(privateHeap, 0, size);
}

void* SystemResize(void* block, std::size_t size) noexcept {
  // A live block implies the heap exists.
  return HeapReAlloc(privateHeap, 0, block, size);
}

void SystemRelease(void* block) noexcept {
  if (block != nullptr && privateHeap != nullptr) HeapFree(privateHeap, 0, block);
}

void SystemHeapShutdown() noexcept {
  if (privateHeap == nullptr) return;
  HeapDestroy(privateHeap);
  privateHeap = nullptr;
}

}  // namespace xsub::frame
