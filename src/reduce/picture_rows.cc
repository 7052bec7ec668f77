#include "reduce/picture_rows.h"

#include <algorithm>
#include <cstring>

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
  const std::vector<Stretch>& all = stretches_.all;
  for (int32_t y = 0; y < image_.height; ++y) {
    uint8_t* const out = indices + static_cast<std::size_t>(y) * width;
    const auto row = static_cast<std::size_t>(y);
    const uint32_t rowEnd = stretches_.firstOfRow[row + 1];
    // Most stretches are a pixel or two, of lengths no branch predicts. Inside a run of shown
    // pixels each stretch writes eight labels at once where the run goes on that far: the
    // stretches after it write their own over what it wrote past its end.
    std::size_t runEnd = 0;
    for (uint32_t s = stretches_.firstOfRow[row]; s < rowEnd; ++s) {
      const Stretch& stretch = all[s];
      const std::size_t x = stretch.x;
      const std::size_t end = x + stretch.length;
      if (x >= runEnd) {
        runEnd = end;
        for (uint32_t next = s + 1; next < rowEnd && all[next].x == runEnd; ++next) {
          runEnd += all[next].length;
        }
      }
      const uint8_t label = labels[stretch.entry];
      used |= 1u << label;
      const uint64_t eight = 0x0101010101010101u * label;
      std::size_t at = x;
      for (; at < end && at + 8 <= runEnd; at += 8) std::memcpy(out + at, &eight, 8);
      // Where the stretch is not done, fewer than eight of it are left, the last of their run:
      // four, two and one at a time.
      const std::size_t left = at < end ? end - at : 0;
      if ((left & 4) != 0) std::memcpy(out + at, &eight, 4);
      if ((left & 2) != 0) std::memcpy(out + at + (left & 4), &eight, 2);
      if ((left & 1) != 0) out[at + (left & 6)] = label;
    }
  }
  return used;
}

}  // namespace xsub::reduce
