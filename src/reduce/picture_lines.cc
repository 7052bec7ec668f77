#include "reduce/picture_lines.h"

#include <algorithm>
#include <span>

namespace xsub::reduce {
namespace {

// Beyond these the picture is no set of lines of text.
constexpr std::size_t kMostBands = 64;
constexpr std::size_t kMostParts = 256;

// The runs of rows of each part, numbered as lines part by part, top to bottom. A gap of fewer
// than an eighth of the band's height (below the dot of an i) cuts nothing.
void CutPartsByRows(const PictureRows& rows, std::size_t parts,
                    const std::vector<int32_t>& bandHeight, Lines& lines) {
  lines.linesOfPart.assign(parts, {});
  std::vector<int32_t> lastRow(parts, -2);
  rows.VisitRows([&](int32_t y, std::span<const uint32_t> entries) {
    const int32_t band = lines.bandOfRow[static_cast<std::size_t>(y)];
    if (band < 0) return;
    const std::vector<uint16_t>& partOf = lines.partOfColumn[static_cast<std::size_t>(band)];
    for (std::size_t x = 0; x < entries.size(); ++x) {
      if (entries[x] == kNoEntry) continue;
      const uint16_t part = partOf[x];
      if (lastRow[part] == y) continue;
      std::vector<Lines::Rows>& runs = lines.linesOfPart[part];
      const int32_t gap = std::max(1, bandHeight[static_cast<std::size_t>(band)] / 8);
      if (runs.empty() || y - lastRow[part] - 1 >= gap) runs.push_back({y, y, 0});
      runs.back().bottom = y;
      lastRow[part] = y;
    }
  });
  lines.count = 0;
  for (std::vector<Lines::Rows>& runs : lines.linesOfPart) {
    for (Lines::Rows& run : runs) run.line = lines.count++;
  }
}

}  // namespace

std::optional<Lines> FindLines(const PictureRows& rows) {
  const auto width = static_cast<std::size_t>(rows.width());
  Lines lines;
  lines.bandOfRow.assign(static_cast<std::size_t>(rows.height()), -1);
  std::vector<std::vector<bool>> columnsOfBand;
  std::vector<int32_t> bandHeight;
  bool tooMany = false;
  int32_t previousRow = -2;
  rows.VisitRows([&](int32_t y, std::span<const uint32_t> entries) {
    if (tooMany) return;
    const bool shown = std::any_of(entries.begin(), entries.end(),
                                   [](uint32_t entry) { return entry != kNoEntry; });
    if (!shown) return;
    if (previousRow != y - 1) {
      if (columnsOfBand.size() == kMostBands) {
        tooMany = true;
        return;
      }
      columnsOfBand.emplace_back(width, false);
      bandHeight.push_back(0);
    }
    previousRow = y;
    lines.bandOfRow[static_cast<std::size_t>(y)] = static_cast<int32_t>(columnsOfBand.size() - 1);
    ++bandHeight.back();
    std::vector<bool>& columns = columnsOfBand.back();
    for (std::size_t x = 0; x < width; ++x) {
      if (entries[x] != kNoEntry) columns[x] = true;
    }
  });
  if (tooMany) return std::nullopt;
  std::size_t parts = 0;
  for (std::size_t band = 0; band < columnsOfBand.size(); ++band) {
    std::vector<uint16_t>& partOf = lines.partOfColumn.emplace_back(width, 0);
    const auto gap = static_cast<std::size_t>(bandHeight[band]);
    std::size_t emptyRun = 0;
    bool started = false;
    for (std::size_t x = 0; x < width; ++x) {
      if (!columnsOfBand[band][x]) {
        ++emptyRun;
      } else {
        if (!started || emptyRun >= gap) ++parts;
        started = true;
        emptyRun = 0;
      }
      if (parts > kMostParts) return std::nullopt;
      partOf[x] = static_cast<uint16_t>(parts == 0 ? 0 : parts - 1);
    }
  }
  CutPartsByRows(rows, parts, bandHeight, lines);
  if (lines.count > kMostParts) return std::nullopt;
  return lines;
}

}  // namespace xsub::reduce
