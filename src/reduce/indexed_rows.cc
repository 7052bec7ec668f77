#include "reduce/indexed_rows.h"

#include <cstring>

namespace xsub::reduce {

void IndexedRows::VisitRows(const RowVisitor& visit) const {
  const auto width = static_cast<std::size_t>(image_.width);
  std::vector<uint32_t> entries(width);
  for (int32_t y = 0; y < image_.height; ++y) {
    const uint8_t* const row = image_.indices + static_cast<std::size_t>(y) * image_.stride;
    // A row of the same indices as the one above has its entries already.
    if (y == 0 || std::memcmp(row, row - image_.stride, width) != 0) {
      for (std::size_t x = 0; x < width; ++x) entries[x] = entryOfIndex_[row[x]];
    }
    visit(y, entries);
  }
}

namespace {

// At most this many indices shown as 1 to 3 are mapped by one pass over a row each: a compare
// and an or of 16 or 32 pixels at a time, where the table costs a lookup a pixel.
constexpr std::size_t kMostIndicesByPass = 6;

struct ShownIndex {
  uint8_t index = 0;
  uint8_t label = 0;
};

void MapRowByPasses(const uint8_t* row, std::size_t width, const ShownIndex* shown,
                    std::size_t count, uint8_t* out) {
  if (count == 0) {
    std::memset(out, 0, width);
    return;
  }
  // Without a branch a pixel, which the compiler vectorises; the first pass sets each pixel.
  for (std::size_t x = 0; x < width; ++x) {
    out[x] = static_cast<uint8_t>(-static_cast<uint8_t>(row[x] == shown[0].index) & shown[0].label);
  }
  for (std::size_t i = 1; i < count; ++i) {
    const uint8_t index = shown[i].index;
    const uint8_t label = shown[i].label;
    for (std::size_t x = 0; x < width; ++x) {
      out[x] |= static_cast<uint8_t>(-static_cast<uint8_t>(row[x] == index) & label);
    }
  }
}

}  // namespace

uint32_t IndexedRows::MapLabels(const std::vector<uint8_t>& labels, uint8_t* indices) const {
  // One table from palette index to packet index, so that a pixel costs one lookup; every
  // index with an entry has pixels, so the table tells which packet indices are used.
  std::array<uint8_t, 256> indexOf{};
  std::array<ShownIndex, 256> shown{};
  std::size_t shownCount = 0;
  uint32_t used = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    if (entryOfIndex_[i] == kNoEntry) continue;
    indexOf[i] = labels[entryOfIndex_[i]];
    used |= 1u << indexOf[i];
    if (indexOf[i] != 0) shown[shownCount++] = {static_cast<uint8_t>(i), indexOf[i]};
  }
  const auto width = static_cast<std::size_t>(image_.width);
  for (int32_t y = 0; y < image_.height; ++y) {
    const uint8_t* const row = image_.indices + static_cast<std::size_t>(y) * image_.stride;
    uint8_t* const out = indices + static_cast<std::size_t>(y) * width;
    // A row of the same indices as the one above maps as it did.
    if (y > 0 && std::memcmp(row, row - image_.stride, width) == 0) {
      std::memcpy(out, out - width, width);
    } else if (shownCount <= kMostIndicesByPass) {
      MapRowByPasses(row, width, shown.data(), shownCount, out);
    } else {
      for (std::size_t x = 0; x < width; ++x) out[x] = indexOf[row[x]];
    }
  }
  return used;
}

}  // namespace xsub::reduce
