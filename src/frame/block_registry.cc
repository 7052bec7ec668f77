#include "frame/block_registry.h"

#include <cstdlib>

namespace xsub::frame {
namespace {

constexpr std::size_t kInitialCapacity = 64;

std::uintptr_t KeyOf(const void* block) { return reinterpret_cast<std::uintptr_t>(block); }

}  // namespace

std::size_t BlockRegistry::HomeSlot(std::uintptr_t key) const noexcept {
  // Fibonacci hashing: heap addresses share their low bits, the product's high bits do not.
  const std::uint64_t mixed = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed >> 32) & (capacity_ - 1);
}

std::size_t BlockRegistry::FindSlot(std::uintptr_t key) const noexcept {
  if (capacity_ == 0 || key == 0) return capacity_;
  for (std::size_t slot = HomeSlot(key);; slot = (slot + 1) & (capacity_ - 1)) {
    if (slots_[slot] == key) return slot;
    if (slots_[slot] == 0) return capacity_;
  }
}

bool BlockRegistry::Contains(const void* block) const noexcept {
  return FindSlot(KeyOf(block)) != capacity_;
}

bool BlockRegistry::Grow() noexcept {
  const std::size_t newCapacity = capacity_ == 0 ? kInitialCapacity : capacity_ * 2;
  auto* newSlots = static_cast<std::uintptr_t*>(std::calloc(newCapacity, sizeof(std::uintptr_t)));
  if (newSlots == nullptr) return false;
  std::uintptr_t* const oldSlots = slots_;
  const std::size_t oldCapacity = capacity_;
  slots_ = newSlots;
  capacity_ = newCapacity;
  for (std::size_t slot = 0; slot < oldCapacity; ++slot) {
    if (oldSlots[slot] == 0) continue;
    std::size_t target = HomeSlot(oldSlots[slot]);
    while (slots_[target] != 0) target = (target + 1) & (capacity_ - 1);
    slots_[target] = oldSlots[slot];
  }
  std::free(oldSlots);
  return true;
}

void BlockRegistry::FreeTable() noexcept {
  std::free(slots_);
  slots_ = nullptr;
  capacity_ = 0;
  size_ = 0;
}

bool BlockRegistry::ReserveOneMore() noexcept {
  // Keep the load at most one half so probe runs stay short.
  return (size_ + 1) * 2 <= capacity_ || Grow();
}

bool BlockRegistry::Insert(const void* block) noexcept {
  const std::uintptr_t key = KeyOf(block);
  if (key == 0 || !ReserveOneMore()) return false;
  std::size_t slot = HomeSlot(key);
  while (slots_[slot] != 0) {
    if (slots_[slot] == key) return true;
    slot = (slot + 1) & (capacity_ - 1);
  }
  slots_[slot] = key;
  ++size_;
  return true;
}

bool BlockRegistry::Erase(const void* block) noexcept {
  std::size_t hole = FindSlot(KeyOf(block));
  if (hole == capacity_) return false;
  const std::size_t mask = capacity_ - 1;
  // Backward-shift: pull later members of the probe run into the hole whenever the hole lies
  // on their way from their home slot, so that every lookup still stops at the first empty slot.
  for (std::size_t next = (hole + 1) & mask; slots_[next] != 0; next = (next + 1) & mask) {
    const std::size_t home = HomeSlot(slots_[next]);
    const std::size_t distanceToNext = (next - home) & mask;
    const std::size_t distanceToHole = (hole - home) & mask;
    if (distanceToHole < distanceToNext) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = 0;
  --size_;
  return true;
}

}  // namespace xsub::frame
