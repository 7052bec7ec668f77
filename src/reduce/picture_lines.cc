#include "reduce/picture_lines.h"

#include <algorithm>
#include <span>

namespace xsub::reduce {
namespace {

// Beyond these the picture is no set of lines of text.
constexpr std::size_t kMostBands = 64;
constexpr std::size_t kMostParts = 256;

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
  for (std::size_t band = 0; band < columnsOfBand.size(); ++band) {
    std::vector<uint16_t>& lineOf = lines.lineOfColumn.emplace_back(width, 0);
    const auto gap = static_cast<std::size_t>(bandHeight[band]);
    std::size_t emptyRun = 0;
    bool started = false;
    for (std::size_t x = 0; x < width; ++x) {
      if (!columnsOfBand[band][x]) {
        ++emptyRun;
      } else {
        if (!started || emptyRun >= gap) ++lines.count;
        started = true;
        emptyRun = 0;
      }
      if (lines.count > kMostParts) return std::nullopt;
      lineOf[x] = static_cast<uint16_t>(lines.count == 0 ? 0 : lines.count - 1);
    }
  }
  return lines;
}

}  // namespace xsub::reduce
