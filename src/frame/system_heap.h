// The allocator underneath the library's heap: a private heap of the DLL's own on Windows, the C
// allocator elsewhere. The library's heap serialises every call, so none of these needs a lock
// of its own.
#ifndef XSUB_SRC_FRAME_SYSTEM_HEAP_H_
#define XSUB_SRC_FRAME_SYSTEM_HEAP_H_

#include <cstddef>

namespace xsub::frame {

// Null when memory runs out; size is at least 1.
void* SystemAllocate(std::size_t size) noexcept;
// Null when memory runs out, and block is then unchanged; size is at least 1.
void* SystemResize(void* block, std::size_t size) noexcept;
void SystemRelease(void* block) noexcept;
// Gives the allocator itself back to the system once every block has been released, as
// unloading does. A later SystemAllocate() starts afresh.
void SystemHeapShutdown() noexcept;

}  // namespace xsub::frame

#endif  // XSUB_SRC_FRAME_SYSTEM_HEAP_H_
