#include "reduce/faint_pictures.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "reduce/picture_lines.h"
#include "reduce/value_labels.h"  // kRunPenalty

namespace xsub::reduce {
namespace {

// A faint line's fill or outline: a value below kSeenAlpha of at least kLeastFaintPixels that
// fills an area of its own or covers a 64th of the picture, unlike the soft edges of a line
// shown whole, each value of which covers a sliver.
constexpr uint64_t kLeastFaintPixels = 16;
constexpr uint64_t kFaintInkShare = 64;

// Whether any value could be the ink of a faint line: the passes over the rows are spared where
// none is.
bool MayHoldAFaintLine(const PictureSurvey& survey) {
  const std::vector<HistogramEntry>& entries = survey.histogram.entries();
  const uint64_t share = survey.histogram.pixels() / kFaintInkShare;
  for (std::size_t t = 0; t < entries.size(); ++t) {
    const uint64_t count = entries[t].count;
    if ((entries[t].key & 0xFFu) < kSeenAlpha && count >= kLeastFaintPixels &&
        (survey.interior[t] * 4 >= count || count >= share)) {
      return true;
    }
  }
  return false;
}

// Beyond this many lines a picture is no set of captions and signs that fade on their own (and
// a value's lines no longer fit in 16 bits).
constexpr std::size_t kMostFaintLines = 16;

// The cost, in the weighted terms of HidingErrsLess, of the values of one line (member) under
// labels: their errors and the changes of index at their sides.
int64_t LineCost(const PictureSurvey& survey, const std::vector<EntryChoice>& choices,
                 const std::vector<bool>& member, const std::vector<uint8_t>& labels) {
  const int shift = WeightShift(survey.histogram.pixels());
  const std::vector<HistogramEntry>& entries = survey.histogram.entries();
  int64_t cost = 0;
  uint64_t changes = 0;
  for (std::size_t t = 0; t < labels.size(); ++t) {
    if (!member[t]) continue;
    cost += choices[t].costs[labels[t]] * static_cast<int64_t>(entries[t].count >> shift);
    if (labels[t] != 0) changes += survey.transparentSides[t];
  }
  for (const NeighbourPair& pair : survey.pairs) {
    if ((member[pair.low] || member[pair.high]) && labels[pair.low] != labels[pair.high]) {
      changes += pair.sides;
    }
  }
  return cost + kRunPenalty * static_cast<int64_t>(changes >> shift);
}

}  // namespace

uint32_t PictureAlpha(const ColorHistogram& histogram) {
  uint32_t most = 0;
  for (const HistogramEntry& entry : histogram.entries()) most = std::max(most, entry.key & 0xFFu);
  return most;
}

uint32_t SeenAlpha(uint32_t pictureAlpha) {
  return std::max<uint32_t>(1, (kSeenAlpha * pictureAlpha + 254) / 255);
}

bool HidingErrsLess(const PictureSurvey& survey, const Targets& targets, const Palette& palette,
                    const std::vector<uint8_t>& labels) {
  // Weighted, every sum over the picture stays within 64 bits; the changes take the same scale.
  const int shift = WeightShift(survey.histogram.pixels());
  int64_t shown = 0;
  int64_t hidden = 0;
  uint64_t changes = 0;
  for (std::size_t t = 0; t < labels.size(); ++t) {
    // One pixel's costs times the weight: the weighted terms' own, whatever the search was told.
    const CostTerms& terms = targets.perPixel[t];
    const int64_t weight = targets.weighted[t].weight;
    hidden += terms.transparent * weight;
    shown +=
        weight * (labels[t] == 0 ? terms.transparent : OpaqueCost(terms, palette[labels[t] - 1u]));
    if (labels[t] != 0) changes += survey.transparentSides[t];
  }
  for (const NeighbourPair& pair : survey.pairs) {
    if (labels[pair.low] != labels[pair.high]) changes += pair.sides;
  }
  shown += kRunPenalty * static_cast<int64_t>(changes >> shift);
  return hidden <= shown;
}

std::vector<bool> WholeFaintLines(const PictureSurvey& survey, const PictureRows& rows,
                                  const std::vector<EntryChoice>& choices,
                                  std::vector<uint8_t>& labels) {
  if (!MayHoldAFaintLine(survey)) return {};
  const std::optional<Lines> lines = FindLines(rows);
  if (!lines || lines->count < 2 || lines->count > kMostFaintLines) return {};
  const std::vector<HistogramEntry>& entries = survey.histogram.entries();
  std::vector<uint32_t> lineAlpha(lines->count, 0);
  std::vector<uint16_t> linesOfEntry(entries.size(), 0);  // bit l for line l
  rows.VisitRows([&](int32_t y, std::span<const uint32_t> row) {
    const int32_t band = lines->bandOfRow[static_cast<std::size_t>(y)];
    if (band < 0) return;
    const std::vector<uint16_t>& partOf = lines->partOfColumn[static_cast<std::size_t>(band)];
    // A pixel of the value and part of the one before it lies in its line: most of a row.
    uint32_t lastEntry = kNoEntry;
    uint16_t lastPart = 0;
    for (std::size_t x = 0; x < row.size(); ++x) {
      const uint32_t entry = row[x];
      if (entry == kNoEntry || (entry == lastEntry && partOf[x] == lastPart)) continue;
      lastEntry = entry;
      lastPart = partOf[x];
      const std::size_t line = lines->LineOf(x, y);
      lineAlpha[line] = std::max(lineAlpha[line], entries[entry].key & 0xFFu);
      linesOfEntry[entry] |= static_cast<uint16_t>(1u << line);
    }
  });
  // A value shared by lines (the soft edges of one and the faint outline beside it) takes one
  // index: the first faint line that shows or hides it whole decides it for the others too.
  std::vector<bool> decided(entries.size(), false);
  std::vector<bool> hidden;
  for (std::size_t line = 0; line < lines->count; ++line) {
    if (lineAlpha[line] == 0 || !IsFaint(lineAlpha[line])) continue;
    const uint32_t seen = SeenAlpha(lineAlpha[line]);
    std::vector<bool> member(entries.size(), false);
    std::vector<uint8_t> whole = labels;
    std::vector<uint8_t> none = labels;
    for (std::size_t t = 0; t < entries.size(); ++t) {
      if ((linesOfEntry[t] >> line & 1u) == 0 || decided[t]) continue;
      member[t] = true;
      none[t] = 0;
      if ((entries[t].key & 0xFFu) < seen || whole[t] != 0) continue;
      const std::array<int64_t, 4>& costs = choices[t].costs;
      const int nearest = CheapestChoice({INT64_MAX, costs[1], costs[2], costs[3]});
      // A value every colour is forbidden stays hidden.
      if (costs[static_cast<std::size_t>(nearest)] < kForbiddenCost) {
        whole[t] = static_cast<uint8_t>(nearest);
      }
    }
    const bool hide =
        LineCost(survey, choices, member, none) <= LineCost(survey, choices, member, whole);
    labels = hide ? std::move(none) : std::move(whole);
    if (hide && hidden.empty()) hidden.assign(entries.size(), false);
    for (std::size_t t = 0; t < entries.size(); ++t) {
      decided[t] = decided[t] || member[t];
      if (hide) hidden[t] = hidden[t] || member[t];
    }
  }
  return hidden;
}

}  // namespace xsub::reduce
