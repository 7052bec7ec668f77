// The lines of text of a picture, as the rules that go a line at a time see them: bands of rows
// with nothing between them, cut where a band's columns leave a gap as wide as the band is high
// (a sign beside a caption), and each part cut again where its own rows leave a gap.
#ifndef XSUB_REDUCE_PICTURE_LINES_H_
#define XSUB_REDUCE_PICTURE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "reduce/picture_rows.h"

namespace xsub::reduce {

struct Lines {
  struct Rows {
    int32_t top = 0;
    int32_t bottom = 0;  // the last row
    std::size_t line = 0;
  };
  std::vector<int32_t> bandOfRow;  // -1 for a row that shows nothing
  // partOfColumn[band][x] is the part of the band that the pixels of its column x lie in.
  std::vector<std::vector<uint16_t>> partOfColumn;
  // Each part's runs of rows with something of the part in every one, a line each: a part
  // whose rows leave a gap (two lines one above the other, beside a sign whose rows join
  // theirs into one band) is two lines.
  std::vector<std::vector<Rows>> linesOfPart;
  std::size_t count = 0;

  // The line of a pixel that shows something.
  std::size_t LineOf(std::size_t x, int32_t y) const {
    const std::size_t band = static_cast<std::size_t>(bandOfRow[static_cast<std::size_t>(y)]);
    for (const Rows& rows : linesOfPart[partOfColumn[band][x]]) {
      if (y <= rows.bottom) return rows.line;
    }
    return linesOfPart[partOfColumn[band][x]].back().line;
  }
};

// Nothing where there are too many bands or parts to be lines of text.
std::optional<Lines> FindLines(const PictureRows& rows);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_PICTURE_LINES_H_
