#include "reduce/color_histogram.h"

#include "reduce/backgrounds.h"

namespace xsub::reduce {
namespace {

constexpr uint32_t kInitialSlotBits = 10;

// Fibonacci hashing: the product's high bits spread keys that differ in any byte.
inline std::size_t SlotOf(RgbaKey key, uint32_t shift) {
  return static_cast<std::size_t>((key * 0x9E3779B1u) >> shift);
}

}  // namespace

RgbaKey ColorHistogram::Bucket(RgbaKey key) const {
  if (mergedBits_ == 0) return key;
  // The colour channels lose their low bits and take the middle of what they stood for; alpha
  // stays exact, so a key never becomes 0.
  const uint32_t low = (1u << mergedBits_) - 1;
  const uint32_t channelMask = 0xFFu & ~low;
  // With two merged bits, a channel of 0x54 to 0x57 becomes 0x56. Bucketing an already bucketed
  // key again with more bits gives the same result as starting from the exact one, which Coarsen
  // relies on.
  const uint32_t middle = 1u << (mergedBits_ - 1);
  const uint32_t colorMask = channelMask << 24 | channelMask << 16 | channelMask << 8;
  const uint32_t colorMiddle = middle << 24 | middle << 16 | middle << 8;
  return (key & (colorMask | 0xFFu)) | colorMiddle;
}

std::vector<uint32_t> ColorHistogram::Coarsen() {
  ++mergedBits_;
  std::vector<HistogramEntry> old = std::move(entries_);
  entries_.clear();
  slots_.clear();
  slotShift_ = 32;
  std::vector<uint32_t> renumbered(old.size());
  for (std::size_t position = 0; position < old.size(); ++position) {
    const std::size_t merged = FindOrInsert(Bucket(old[position].key));
    renumbered[position] = static_cast<uint32_t>(merged);
    HistogramEntry& into = entries_[merged];
    into.count += old[position].count;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      into.gradientSum[channel] += old[position].gradientSum[channel];
    }
    into.gradientSquares += old[position].gradientSquares;
  }
  return renumbered;
}

void ColorHistogram::Grow() {
  // The shift is 32 minus the bits, so 33 minus the shift is one bit more: a shift of 22 (1024
  // slots) leads to 11 bits, 2048 slots.
  const uint32_t bits = slots_.empty() ? kInitialSlotBits : 33 - slotShift_;
  slotShift_ = 32 - bits;
  slots_.assign(std::size_t{1} << bits, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t position = 0; position < entries_.size(); ++position) {
    const RgbaKey key = entries_[position].key;
    std::size_t slot = SlotOf(key, slotShift_);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = uint64_t{key} << 32 | position;
  }
}

// A new entry starts with a count of zero; the caller adds to it. The call may move entries_, so
// pointers into it must be taken afterwards.
std::size_t ColorHistogram::FindOrInsert(RgbaKey key) {
  // At most half the slots are taken, so every probe ends soon and on an empty slot.
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = SlotOf(key, slotShift_);
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if (static_cast<RgbaKey>(slots_[slot] >> 32) == key) return static_cast<uint32_t>(slots_[slot]);
  }
  slots_[slot] = uint64_t{key} << 32 | entries_.size();
  entries_.push_back(HistogramEntry{key, 0, {}, 0});
  return entries_.size() - 1;
}

std::size_t ColorHistogram::EntryOf(RgbaKey key, std::vector<uint32_t>& renumbered) {
  renumbered.clear();
  const std::size_t entry = FindOrInsert(Bucket(key));
  if (entries_.size() <= kMaxHistogramEntries) return entry;
  renumbered = Coarsen();
  return FindOrInsert(Bucket(key));
}

void ColorHistogram::Append(const HistogramEntry& entry) {
  const std::size_t position = FindOrInsert(entry.key);
  entries_[position] = entry;
  pixels_ += entry.count;
}

void ColorHistogram::Add(const Image& image) {
  if (image.width <= 0 || image.height <= 0) return;
  const std::vector<Color> gradient = GradientColumns(image.width);
  const std::vector<uint64_t> gradientSquares = GradientSquares(gradient);
  const auto width = static_cast<std::size_t>(image.width);
  std::vector<uint32_t> renumbered;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = image.rgba + static_cast<std::size_t>(y) * image.stride;
    RgbaKey lastKey = 0;
    std::size_t last = 0;
    std::size_t x = SkipTransparent(row, 0, width);
    while (x < width) {
      const RgbaKey key = KeyOf(row + x * 4);
      // Neighbours mostly share their value, so the last entry saves most lookups.
      if (key != lastKey) {
        last = EntryOf(key, renumbered);
        lastKey = key;
      }
      Count(last, gradient[x], gradientSquares[x]);
      ++x;
      if (x < width && row[x * 4 + 3] == 0) x = SkipTransparent(row, x, width);
    }
  }
}

}  // namespace xsub::reduce
