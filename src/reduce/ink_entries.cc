#include "reduce/ink_entries.h"

#include <algorithm>
#include <optional>

#include "reduce/color_difference.h"
#include "reduce/picture_lines.h"

namespace xsub::reduce {
namespace {

// A line's ink covers at least this many of its pixels; fewer are a stray blend.
constexpr uint64_t kLeastLinePixels = 16;
// A group of a line surrounded by its outline covers at least an eighth of its largest group's.
constexpr uint64_t kLeastFillShare = 8;

struct InkGroup {
  std::vector<std::size_t> inks;  // into the text inks, the largest first
  Color color{};
  uint64_t pixels = 0;
};

Color MeanOf(const std::vector<InkValue>& text, const std::vector<std::size_t>& members) {
  std::array<uint64_t, 3> sums{};
  uint64_t pixels = 0;
  for (const std::size_t i : members) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      sums[channel] += uint64_t{text[i].look[channel]} * text[i].pixels;
    }
    pixels += text[i].pixels;
  }
  Color mean{};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    mean[channel] = static_cast<uint8_t>((sums[channel] + pixels / 2) / pixels);
  }
  return mean;
}

// Each ink, the largest first, joins the first group whose colour, with the ink counted in, lies
// closer than kUnseenDifference to every member; or starts a group of its own.
std::vector<InkGroup> GroupUnseenDifferences(const std::vector<InkValue>& text) {
  std::vector<InkGroup> groups;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool joined = false;
    for (InkGroup& group : groups) {
      std::vector<std::size_t> members = group.inks;
      members.push_back(i);
      const Color mean = MeanOf(text, members);
      const bool unseen = std::all_of(members.begin(), members.end(), [&](std::size_t m) {
        return ColorDifference(text[m].look, mean) < kUnseenDifference;
      });
      if (!unseen) continue;
      group.inks = std::move(members);
      group.color = mean;
      group.pixels += text[i].pixels;
      joined = true;
      break;
    }
    if (!joined) groups.push_back({{i}, text[i].look, text[i].pixels});
  }
  return groups;
}

struct Box {
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  void Add(int32_t x, int32_t y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // Whether other lies inside, a pixel or more from every side.
  bool Surrounds(const Box& other) const {
    return left < other.left && right > other.right && top < other.top && bottom > other.bottom;
  }
};

struct GroupInLine {
  uint64_t pixels = 0;
  Box box;
};

// The groups of each line: pixels and where they lie.
std::vector<std::vector<GroupInLine>> GroupsByLine(const PictureRows& rows, const Lines& lines,
                                                   const std::vector<int32_t>& groupOfEntry,
                                                   std::size_t groupCount) {
  std::vector<std::vector<GroupInLine>> byLine(lines.count, std::vector<GroupInLine>(groupCount));
  rows.VisitRows([&](int32_t y, std::span<const uint32_t> entries) {
    if (lines.bandOfRow[static_cast<std::size_t>(y)] < 0) return;
    for (std::size_t x = 0; x < entries.size(); ++x) {
      if (entries[x] == kNoEntry || groupOfEntry[entries[x]] < 0) continue;
      GroupInLine& at =
          byLine[lines.LineOf(x, y)][static_cast<std::size_t>(groupOfEntry[entries[x]])];
      ++at.pixels;
      at.box.Add(static_cast<int32_t>(x), y);
    }
  });
  return byLine;
}

// A line's fill: of its groups but the outline (the group that surrounds all the others), the
// largest of those that start leftmost. A karaoke line's sung part lies left of the rest, in
// the line's own colour; the colour the sweep leaves behind it is the one that yields. A group
// starting less than a quarter of the line's height right of the leftmost starts with it: the
// blends along an outline too thin to be an ink start a pixel or two left of the fill they edge.
// Of those, one that surrounds another is an outline of part of the line (the sung syllables
// of a karaoke line whose unsung ones have none), not a fill.
std::optional<std::size_t> FillOf(const std::vector<GroupInLine>& groups) {
  std::vector<std::size_t> present;
  uint64_t largest = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].pixels < kLeastLinePixels) continue;
    present.push_back(g);
    largest = std::max(largest, groups[g].pixels);
  }
  if (present.empty()) return std::nullopt;
  // The outline surrounds every other group but those of less than an eighth of the largest,
  // blends that may lie anywhere (the dark blend of a bracket too thin to hold any fill, inside
  // the fill's box): a fill beside such a blend alone is no outline.
  auto small = [&](std::size_t g) { return groups[g].pixels * kLeastFillShare < largest; };
  std::optional<std::size_t> outline;
  int32_t height = 0;
  for (const std::size_t g : present) {
    bool surrounds = false;
    for (const std::size_t other : present) {
      if (other == g || small(other)) continue;
      surrounds = groups[g].box.Surrounds(groups[other].box);
      if (!surrounds) break;
    }
    if (surrounds) outline = g;
    height = std::max(height, groups[g].box.bottom - groups[g].box.top + 1);
  }
  int32_t leftmost = INT32_MAX;
  for (const std::size_t g : present) {
    if (g != outline) leftmost = std::min(leftmost, groups[g].box.left);
  }
  std::vector<std::size_t> first;
  for (const std::size_t g : present) {
    if (g != outline && groups[g].box.left - leftmost < std::max(height / 4, 1)) first.push_back(g);
  }
  std::optional<std::size_t> fill;
  for (const std::size_t g : first) {
    const bool outlinesAnother = std::any_of(first.begin(), first.end(), [&](std::size_t other) {
      return other != g && groups[g].box.Surrounds(groups[other].box);
    });
    if (outlinesAnother) continue;
    if (!fill || groups[g].pixels > groups[*fill].pixels) fill = g;
  }
  return fill;
}

// The groups in the order they take entries: each line's fill, the largest lines first; then
// the groups of most lines, then of most pixels.
std::vector<std::size_t> OrderByLines(const std::vector<InkGroup>& groups,
                                      const std::vector<std::vector<GroupInLine>>& byLine) {
  std::vector<std::size_t> lineOrder(byLine.size());
  std::vector<uint64_t> linePixels(byLine.size(), 0);
  std::vector<uint64_t> linesOfGroup(groups.size(), 0);
  for (std::size_t line = 0; line < byLine.size(); ++line) {
    lineOrder[line] = line;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      linePixels[line] += byLine[line][g].pixels;
      if (byLine[line][g].pixels >= kLeastLinePixels) ++linesOfGroup[g];
    }
  }
  std::stable_sort(lineOrder.begin(), lineOrder.end(),
                   [&](std::size_t a, std::size_t b) { return linePixels[a] > linePixels[b]; });
  std::vector<std::size_t> order;
  auto take = [&order](std::size_t g) {
    if (std::find(order.begin(), order.end(), g) == order.end()) order.push_back(g);
  };
  for (const std::size_t line : lineOrder) {
    if (const std::optional<std::size_t> fill = FillOf(byLine[line])) take(*fill);
  }
  std::vector<std::size_t> rest(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) rest[g] = g;
  std::stable_sort(rest.begin(), rest.end(), [&](std::size_t a, std::size_t b) {
    if (linesOfGroup[a] != linesOfGroup[b]) return linesOfGroup[a] > linesOfGroup[b];
    return groups[a].pixels > groups[b].pixels;
  });
  for (const std::size_t g : rest) take(g);
  return order;
}

std::vector<InkValue> TextInks(const std::vector<InkValue>& inks) {
  std::vector<InkValue> text;
  for (const InkValue& ink : inks) {
    if (ink.text) text.push_back(ink);
  }
  return text;
}

std::vector<PinnedInk> FirstThree(const std::vector<InkValue>& text,
                                  const std::vector<InkGroup>& groups,
                                  const std::vector<std::size_t>& order) {
  std::vector<PinnedInk> pinned;
  for (std::size_t i = 0; i < order.size() && pinned.size() < 3; ++i) {
    const InkGroup& group = groups[order[i]];
    PinnedInk& ink = pinned.emplace_back();
    ink.color = group.color;
    for (const std::size_t member : group.inks) ink.inks.push_back(text[member].look);
  }
  return pinned;
}

std::vector<std::size_t> InOrder(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t g = 0; g < count; ++g) order[g] = g;
  return order;
}

}  // namespace

std::vector<PinnedInk> PinnedInks(const std::vector<InkValue>& inks) {
  const std::vector<InkValue> text = TextInks(inks);
  const std::vector<InkGroup> groups = GroupUnseenDifferences(text);
  return FirstThree(text, groups, InOrder(groups.size()));
}

std::vector<PinnedInk> PinnedInks(const std::vector<InkValue>& inks, const PictureRows& rows,
                                  std::size_t entryCount) {
  const std::vector<InkValue> text = TextInks(inks);
  const std::vector<InkGroup> groups = GroupUnseenDifferences(text);
  if (groups.size() <= 3) return FirstThree(text, groups, InOrder(groups.size()));
  const std::optional<Lines> lines = FindLines(rows);
  if (!lines) return FirstThree(text, groups, InOrder(groups.size()));
  std::vector<int32_t> groupOfEntry(entryCount, -1);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::size_t i : groups[g].inks) {
      groupOfEntry[text[i].entry] = static_cast<int32_t>(g);
    }
  }
  return FirstThree(text, groups,
                    OrderByLines(groups, GroupsByLine(rows, *lines, groupOfEntry, groups.size())));
}

}  // namespace xsub::reduce
