// The set of blocks the library's heap has handed out and not yet taken back. It lets freemem()
// tell a live packet from anything else without touching the memory a pointer names, and lets
// unloading release whatever the host still holds.
#ifndef XSUB_SRC_FRAME_BLOCK_REGISTRY_H_
#define XSUB_SRC_FRAME_BLOCK_REGISTRY_H_

#include <cstddef>
#include <cstdint>

namespace xsub::frame {

// Open addressing with linear probing and backward-shift deletion, so there are no tombstones
// to sweep. Not thread-safe: the heap serialises every call under its lock. Its own table comes
// from the C allocator directly, never from the blocks' backing allocator.
class BlockRegistry {
 public:
  constexpr BlockRegistry() = default;
  BlockRegistry(const BlockRegistry&) = delete;
  BlockRegistry& operator=(const BlockRegistry&) = delete;

  // False when the table could not grow; the set is then unchanged.
  bool Insert(const void* block) noexcept;
  // Makes sure the next Insert() cannot fail for want of room.
  bool ReserveOneMore() noexcept;
  // False when block is not in the set.
  bool Erase(const void* block) noexcept;
  bool Contains(const void* block) const noexcept;
  std::size_t Size() const noexcept { return size_; }

  // Calls visit on every block, then empties the set and gives its table back, so that an
  // unloaded library leaves nothing behind. The set stays usable.
  template <typename Visit>
  void Drain(Visit visit) noexcept {
    for (std::size_t slot = 0; slot < capacity_; ++slot) {
      if (slots_[slot] != 0) visit(reinterpret_cast<void*>(slots_[slot]));
    }
    FreeTable();
  }

 private:
  std::size_t HomeSlot(std::uintptr_t key) const noexcept;
  std::size_t FindSlot(std::uintptr_t key) const noexcept;  // capacity_ when absent
  bool Grow() noexcept;
  void FreeTable() noexcept;

  std::uintptr_t* slots_ = nullptr;  // 0 marks an empty slot; no block lives at address 0
  std::size_t capacity_ = 0;         // a power of two, or 0 before the first insert
  std::size_t size_ = 0;
};

}  // namespace xsub::frame

#endif  // XSUB_SRC_FRAME_BLOCK_REGISTRY_H_
