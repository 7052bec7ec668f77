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
  // Growable, and serialised by the system as well: the heap must stay sound even if a host
  // reaches it from a thread the library's lock never saw, such as one ended at process exit.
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
