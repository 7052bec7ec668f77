#include <cstdlib>

#include "frame/system_heap.h"

namespace xsub::frame {

void* SystemAllocate(std::size_t size) noexcept { return std::malloc(size); }
void* SystemResize(void* block, std::size_t size) noexcept { return std::realloc(block, size); }
void SystemRelease(void* block) noexcept { std::free(block); }
// The C allocator outlives the library; what it holds for it was released block by block.
void SystemHeapShutdown() noexcept {}

}  // namespace xsub::frame
