#include "picture_rows.h"

namespace xsub::reduce {

void RgbaRows::VisitRows(const RowVisitor& visit) const {
  const auto width = static_cast<std::size_t>(image_.width);
  std::vector<uint32_t> entries(width);
  std::size_t next = 0;  // in positions
  for (int32_t y = 0; y < image_.height; ++y) {
    const uint8_t* const row = image_.rgba + static_cast<std::size_t>(y) * image_.stride;
    for (std::size_t x = 0; x < width; ++x) {
      entries[x] = row[x * 4 + 3] == 0 ? kNoEntry : positions_[next++];
    }
    visit(y, entries);
  }
}

uint32_t RgbaRows::MapLabels(const std::vector<uint8_t>& labels, uint8_t* indices) const {
  uint32_t used = 0;
  std::size_t next = 0;  // in positions
  const auto width = static_cast<std::size_t>(image_.width);
  for (int32_t y = 0; y < image_.height; ++y) {
    const uint8_t* const row = image_.rgba + static_cast<std::size_t>(y) * image_.stride;
    uint8_t* const out = indices + static_cast<std::size_t>(y) * width;
    for (std::size_t x = SkipTransparent(row, 0, width); x < width;) {
      out[x] = labels[positions_[next++]];
      used |= 1u << out[x];
      ++x;
      if (x < width && row[x * 4 + 3] == 0) x = SkipTransparent(row, x, width);
    }
  }
  return used;
}

void IndexedRows::VisitRows(const RowVisitor& visit) const {
  const auto width = static_cast<std::size_t>(image_.width);
  std::vector<uint32_t> entries(width);
  for (int32_t y = 0; y < image_.height; ++y) {
    const uint8_t* const row = image_.indices + static_cast<std::size_t>(y) * image_.stride;
    for (std::size_t x = 0; x < width; ++x) entries[x] = entryOfIndex_[row[x]];
    visit(y, entries);
  }
}

uint32_t IndexedRows::MapLabels(const std::vector<uint8_t>& labels, uint8_t* indices) const {
  // One table from palette index to packet index, so that a pixel costs one lookup.
  std::array<uint8_t, 256> indexOf{};
  uint32_t used = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    indexOf[i] = entryOfIndex_[i] == kNoEntry ? 0 : labels[entryOfIndex_[i]];
  }
  const auto width = static_cast<std::size_t>(image_.width);
  for (int32_t y = 0; y < image_.height; ++y) {
    const uint8_t* const row = image_.indices + static_cast<std::size_t>(y) * image_.stride;
    uint8_t* const out = indices + static_cast<std::size_t>(y) * width;
    uint32_t rowUsed = 0;
    for (std::size_t x = 0; x < width; ++x) {
      out[x] = indexOf[row[x]];
      rowUsed |= 1u << out[x];
    }
    used |= rowUsed;
  }
  return used;
}

}  // namespace xsub::reduce
