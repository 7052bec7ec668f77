// The lines of text of a picture, as the rules that go a line at a time see them: bands of rows
// with nothing between them, cut where a band's columns leave a gap as wide as the band is high
// (a sign beside a caption, two captions one above the other).
#ifndef XSUB_REDUCE_PICTURE_LINES_H_
#define XSUB_REDUCE_PICTURE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "reduce/picture_rows.h"

namespace xsub::reduce {

struct Lines {
  std::vector<int32_t> bandOfRow;  // -1 for a row that shows nothing
  // lineOfColumn[band][x] is the line of the pixels of the band's column x.
  std::vector<std::vector<uint16_t>> lineOfColumn;
  std::size_t count = 0;

  // The line of a pixel that shows something.
  std::size_t LineOf(std::size_t x, int32_t y) const {
    return lineOfColumn[static_cast<std::size_t>(bandOfRow[static_cast<std::size_t>(y)])][x];
  }
};

// Nothing where there are too many bands or parts to be lines of text.
std::optional<Lines> FindLines(const PictureRows& rows);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PICTURE_LINES_H_
