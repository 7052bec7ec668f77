#include "reduce/faint_pictures.h"

#include <algorithm>

#include "reduce/value_labels.h"  // kRunPenalty

namespace xsub::reduce {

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

}  // namespace xsub::reduce
