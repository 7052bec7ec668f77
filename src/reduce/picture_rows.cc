#include "reduce/picture_rows.h"

#include <algorithm>

namespace xsub::reduce {

void RgbaRows::VisitRows(const RowVisitor& visit) const {
  std::vector<uint32_t> entries(static_cast<std::size_t>(image_.width));
  for (int32_t y = 0; y < image_.height; ++y) {
    std::fill(entries.begin(), entries.end(), kNoEntry);
    const auto row = static_cast<std::size_t>(y);
    for (uint32_t s = stretches_.firstOfRow[row]; s < stretches_.firstOfRow[row + 1]; ++s) {
      const Stretch& stretch = stretches_.all[s];
      std::fill_n(entries.begin() + stretch.x, stretch.length, stretch.entry);
    }
    visit(y, entries);
  }
}

uint32_t RgbaRows::MapLabels(const std::vector<uint8_t>& labels, uint8_t* indices) const {
  uint32_t used = 0;
  const auto width = static_cast<std::size_t>(image_.width);
  for (int32_t y = 0; y < image_.height; ++y) {
    uint8_t* const out = indices + static_cast<std::size_t>(y) * width;
    const auto row = static_cast<std::size_t>(y);
    for (uint32_t s = stretches_.firstOfRow[row]; s < stretches_.firstOfRow[row + 1]; ++s) {
      const Stretch& stretch = stretches_.all[s];
      const uint8_t label = labels[stretch.entry];
      // Most stretches are a pixel or two: a loop, not a call.
      for (uint8_t* at = out + stretch.x; at < out + stretch.x + stretch.length; ++at) *at = label;
      used |= 1u << label;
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
