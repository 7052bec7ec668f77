#include "frame/heap.h"

#include <mutex>
#include <new>

#include "frame/block_registry.h"
#include "frame/system_heap.h"
#include "xsub.h"

namespace xsub::frame {
namespace {

void* DefaultAllocate(std::size_t size) { return SystemAllocate(size); }
void* DefaultResize(void* block, std::size_t size) { return SystemResize(block, size); }
void DefaultRelease(void* block) { SystemRelease(block); }

constexpr BlockSource kDefaultSource = {DefaultAllocate, DefaultResize, DefaultRelease};

struct HeapState {
  std::mutex lock;
  BlockRegistry registry;
  BlockSource source = kDefaultSource;
};

void ReleaseAtUnload() noexcept;

// The state is built once and never destroyed: a host's static destructor may call freemem()
// after the unload release below has run, and must then find an empty, intact heap.
HeapState& State() noexcept {
  alignas(HeapState) static unsigned char storage[sizeof(HeapState)];
  static HeapState* const state = new (storage) HeapState();
  // Runs when the library is unloaded (or the process exits): packets the host still holds go
  // with the library, as the ownership rule says.
  static struct UnloadRelease {
    ~UnloadRelease() { ReleaseAtUnload(); }
  } unloadRelease;
  return *state;
}

// The caller holds the lock.
void ReleaseEverything(HeapState& state) noexcept {
  state.registry.Drain([&state](void* block) { state.source.release(block); });
  SystemHeapShutdown();
}

void ReleaseAtUnload() noexcept {
  HeapState& state = State();
#ifdef _WIN32
  // At process exit Windows ends every other thread before the unload handlers run, perhaps one
  // that held this lock inside the heap; waiting for it would hang the exit. The process's
  // memory goes with it anyway.
  const std::unique_lock<std::mutex> guard(state.lock, std::try_to_lock);
  if (!guard.owns_lock()) return;
#else
  const std::lock_guard<std::mutex> guard(state.lock);
#endif
  ReleaseEverything(state);
}

}  // namespace

void* HeapAllocate(std::size_t size) noexcept {
  HeapState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  void* const block = state.source.allocate(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  if (!state.registry.Insert(block)) {
    state.source.release(block);
    return nullptr;
  }
  return block;
}

void* HeapResize(void* block, std::size_t size) noexcept {
  HeapState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  if (!state.registry.Contains(block)) return nullptr;
  // Make room for the new address first, so that a successful resize can always be recorded.
  if (!state.registry.ReserveOneMore()) return nullptr;
  void* const resized = state.source.resize(block, size == 0 ? 1 : size);
  if (resized == nullptr) return nullptr;
  state.registry.Erase(block);
  state.registry.Insert(resized);
  return resized;
}

void HeapRelease(void* block) noexcept {
  if (block == nullptr) return;
  HeapState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  if (state.registry.Erase(block)) state.source.release(block);
}

void HeapReleaseAll() noexcept {
  HeapState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  ReleaseEverything(state);
}

std::size_t HeapLiveBlockCount() noexcept {
  HeapState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  return state.registry.Size();
}

void SetBlockSourceForTesting(const BlockSource* source) noexcept {
  HeapState& state = State();
  const std::lock_guard<std::mutex> guard(state.lock);
  state.source = source != nullptr ? *source : kDefaultSource;
}

}  // namespace xsub::frame

extern "C" XSUB_API void XSUB_CALL freemem(void* block) noexcept {
  xsub::frame::HeapRelease(block);
}
