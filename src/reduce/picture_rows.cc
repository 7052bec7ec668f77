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

}  // namespace xsub::reduce
