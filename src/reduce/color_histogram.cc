/*
 * Counts the visible colours of images in a hash table whose slots point into a dense list of
 * entries. Add walks the pixels, finds each colour's entry through Bucket and FindOrInsert, and
 * sums the gradient behind it. When the list outgrows its limit, Coarsen rebuilds it with coarser
 * buckets, and later colours pass through the same coarser Bucket, so old and new entries stay
 * comparable.
 */
#include "color_histogram.h"

#include "backgrounds.h"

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

void ColorHistogram::Coarsen(std::vector<uint32_t>* positions) {
  ++mergedBits_;
  std::vector<HistogramEntry> old = std::move(entries_);
  entries_.clear();
  slots_.clear();
  // With no slots left, the first FindOrInsert below calls Grow, which sets a usable shift before
  // any key is hashed.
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
  if (positions != nullptr) {
    // Only this vector is renumbered; positions stored elsewhere still refer to the old entries.
    for (uint32_t& position : *positions) position = renumbered[position];
  }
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

void ColorHistogram::Add(const Image& image, std::vector<uint32_t>* positions) {
  if (image.width <= 0 || image.height <= 0) return;
  const std::vector<Color> gradient = GradientColumns(image.width);
  std::vector<uint64_t> gradientSquares(gradient.size());
  for (std::size_t x = 0; x < gradient.size(); ++x) {
    uint64_t sum = 0;
    for (const uint8_t level : gradient[x]) sum += uint64_t{level} * level;
    gradientSquares[x] = sum;
  }
  const auto width = static_cast<std::size_t>(image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* const row = image.rgba + static_cast<std::size_t>(y) * image.stride;
    // No visible pixel has key 0, so the first one in each row always does a lookup and sets last
    // before it is used.
    RgbaKey lastKey = 0;
    HistogramEntry* last = nullptr;
    uint32_t lastPosition = 0;
    std::size_t x = SkipTransparent(row, 0, width);
    while (x < width) {
      const uint8_t* const pixel = row + x * 4;
      const RgbaKey key = KeyOf(pixel);
      // Neighbours mostly share their value, so the last entry saves most lookups.
      if (key != lastKey) {
        lastPosition = static_cast<uint32_t>(FindOrInsert(Bucket(key)));
        if (entries_.size() > kMaxHistogramEntries) {
          // Renumbering makes lastPosition stale, hence the second lookup. One pass may leave the
          // list above the limit; the next change of colour then coarsens again.
          Coarsen(positions);
          lastPosition = static_cast<uint32_t>(FindOrInsert(Bucket(key)));
        }
        last = &entries_[lastPosition];
        lastKey = key;
      }
      if (positions != nullptr) positions->push_back(lastPosition);
      ++last->count;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        last->gradientSum[channel] += gradient[x][channel];
      }
      last->gradientSquares += gradientSquares[x];
      ++pixels_;
      ++x;
      if (x < width && row[x * 4 + 3] == 0) x = SkipTransparent(row, x, width);
    }
  }
}

}  // namespace xsub::reduce
