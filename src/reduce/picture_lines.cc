#include "reduce/picture_lines.h"

#include <algorithm>
#include <span>

namespace xsub::reduce {
namespace {

// Beyond these the picture is no set of lines of text.
constexpr std::size_t kMostBands = 64;
constexpr std::size_t kMostParts = 256;

// The columns of each row that show something, as runs: one pass over the pixels, after which
// the bands, their parts and the parts' rows are found from the runs alone.
struct ShownRuns {
  struct Run {
    uint32_t begin = 0;
    uint32_t end = 0;  // one past the last
  };
  std::vector<Run> all;
  std::vector<uint32_t> firstOfRow;  // into all, for each row and one past the last
};

ShownRuns RunsOf(const PictureRows& rows) {
  ShownRuns runs;
  runs.firstOfRow.assign(static_cast<std::size_t>(rows.height()) + 1, 0);
  rows.VisitRows([&](int32_t y, std::span<const uint32_t> entries) {
    runs.firstOfRow[static_cast<std::size_t>(y)] = static_cast<uint32_t>(runs.all.size());
    const std::size_t width = entries.size();
    for (std::size_t x = 0; x < width;) {
      if (entries[x] == kNoEntry) {
        ++x;
        continue;
      }
      const std::size_t begin = x;
      while (x < width && entries[x] != kNoEntry) ++x;
      runs.all.push_back({static_cast<uint32_t>(begin), static_cast<uint32_t>(x)});
    }
    runs.firstOfRow[static_cast<std::size_t>(y) + 1] = static_cast<uint32_t>(runs.all.size());
  });
  // Rows not visited hold the runs of none: each starts where the one after it does.
  for (std::size_t y = runs.firstOfRow.size() - 1; y-- > 0;) {
    runs.firstOfRow[y] = std::min(runs.firstOfRow[y], runs.firstOfRow[y + 1]);
  }
  return runs;
}

std::span<const ShownRuns::Run> RunsOfRow(const ShownRuns& runs, std::size_t y) {
  return {runs.all.data() + runs.firstOfRow[y], runs.firstOfRow[y + 1] - runs.firstOfRow[y]};
}

// The runs of rows of each part, numbered as lines part by part, top to bottom. A gap of fewer
// than an eighth of the band's height (below the dot of an i) cuts nothing.
void CutPartsByRows(const ShownRuns& shown, std::size_t parts,
                    const std::vector<int32_t>& bandHeight, Lines& lines) {
  lines.linesOfPart.assign(parts, {});
  std::vector<int32_t> lastRow(parts, -2);
  for (std::size_t row = 0; row < lines.bandOfRow.size(); ++row) {
    const int32_t band = lines.bandOfRow[row];
    if (band < 0) continue;
    const auto y = static_cast<int32_t>(row);
    const std::vector<uint16_t>& partOf = lines.partOfColumn[static_cast<std::size_t>(band)];
    const int32_t gap = std::max(1, bandHeight[static_cast<std::size_t>(band)] / 8);
    for (const ShownRuns::Run& run : RunsOfRow(shown, row)) {
      for (std::size_t x = run.begin; x < run.end; ++x) {
        const uint16_t part = partOf[x];
        if (lastRow[part] == y) continue;
        std::vector<Lines::Rows>& runs = lines.linesOfPart[part];
        if (runs.empty() || y - lastRow[part] - 1 >= gap) runs.push_back({y, y, 0});
        runs.back().bottom = y;
        lastRow[part] = y;
      }
    }
  }
  lines.count = 0;
  for (std::vector<Lines::Rows>& runs : lines.linesOfPart) {
    for (Lines::Rows& run : runs) run.line = lines.count++;
  }
}

}  // namespace

std::optional<Lines> FindLines(const PictureRows& rows) {
  const auto width = static_cast<std::size_t>(rows.width());
  const ShownRuns shown = RunsOf(rows);
  Lines lines;
  lines.bandOfRow.assign(static_cast<std::size_t>(rows.height()), -1);
  std::vector<std::vector<uint8_t>> columnsOfBand;
  std::vector<int32_t> bandHeight;
  int32_t previousRow = -2;
  for (std::size_t row = 0; row < lines.bandOfRow.size(); ++row) {
    const std::span<const ShownRuns::Run> runs = RunsOfRow(shown, row);
    if (runs.empty()) continue;
    const auto y = static_cast<int32_t>(row);
    if (previousRow != y - 1) {
      if (columnsOfBand.size() == kMostBands) return std::nullopt;
      columnsOfBand.emplace_back(width, 0);
      bandHeight.push_back(0);
    }
    previousRow = y;
    lines.bandOfRow[row] = static_cast<int32_t>(columnsOfBand.size() - 1);
    ++bandHeight.back();
    std::vector<uint8_t>& columns = columnsOfBand.back();
    for (const ShownRuns::Run& run : runs) {
      std::fill(columns.begin() + run.begin, columns.begin() + run.end, uint8_t{1});
    }
  }
  std::size_t parts = 0;
  for (std::size_t band = 0; band < columnsOfBand.size(); ++band) {
    std::vector<uint16_t>& partOf = lines.partOfColumn.emplace_back(width, 0);
    const auto gap = static_cast<std::size_t>(bandHeight[band]);
    std::size_t emptyRun = 0;
    bool started = false;
    for (std::size_t x = 0; x < width; ++x) {
      if (columnsOfBand[band][x] == 0) {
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
  CutPartsByRows(shown, parts, bandHeight, lines);
  if (lines.count > kMostParts) return std::nullopt;
  return lines;
}

}  // namespace xsub::reduce
