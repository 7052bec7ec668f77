#include "reduce/target_groups.h"

#include <cstdint>

namespace xsub::reduce {
namespace {

// Four bits of each of R, G, B and alpha.
constexpr int kGroupBits = 4;
constexpr std::size_t kGroupCount = std::size_t{1} << (4 * kGroupBits);

std::size_t GroupOf(RgbaKey key) {
  constexpr uint32_t kDrop = 8 - kGroupBits;
  constexpr uint32_t kMask = (1u << kGroupBits) - 1;
  std::size_t group = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    group = group << kGroupBits | ((key >> (static_cast<uint32_t>(shift) + kDrop)) & kMask);
  }
  return group;
}

}  // namespace

std::vector<CostTerms> GroupTargets(std::span<const CostTerms> weighted,
                                    std::span<const HistogramEntry> entries) {
  // The table of every group is 256 KB. Made afresh for each image, it would come new from the
  // system each time, a page fault a page on every thread at once; so each thread keeps its
  // own, and puts back only the entries an image used, also when it leaves by an exception.
  thread_local std::vector<int32_t> positionOf(kGroupCount, -1);
  struct PutBack {
    std::span<const CostTerms> weighted;
    std::span<const HistogramEntry> entries;
    ~PutBack() {
      for (std::size_t t = 0; t < weighted.size(); ++t) positionOf[GroupOf(entries[t].key)] = -1;
    }
  } const putBack{weighted, entries};
  std::vector<CostTerms> groups;
  for (std::size_t t = 0; t < weighted.size(); ++t) {
    if (weighted[t].weight == 0) continue;
    int32_t& position = positionOf[GroupOf(entries[t].key)];
    if (position < 0) {
      position = static_cast<int32_t>(groups.size());
      groups.emplace_back();
    }
    groups[static_cast<std::size_t>(position)].Add(weighted[t]);
  }
  return groups;
}

}  // namespace xsub::reduce
