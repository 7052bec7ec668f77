// One index for each distinct RGBA value of an image, chosen with the runs it makes.
//
// A packet codes each line as runs of one index, so an index that changes between neighbours
// costs bytes. Deciding that charge pixel by pixel lets pixels of one value take different
// indices from one line to the next, which tears soft edges and fades into stripes; so the
// choice is made once a value, weighing its error over all its pixels against the changes of
// index at all of its neighbours in the lines.
#ifndef XSUB_REDUCE_VALUE_LABELS_H_
#define XSUB_REDUCE_VALUE_LABELS_H_

#include <cstdint>
#include <vector>

#include "reduce/picture_survey.h"
#include "reduce/pixel_mapping.h"

namespace xsub::reduce {

// What a change of index between neighbours in a line costs, in the units of the objective: the
// error of one pixel off by kRunPenaltyLevels levels in each channel over every background.
inline constexpr int64_t kRunPenaltyLevels = 48;
inline constexpr int64_t kRunPenalty =
    kBackgroundCount * kScaledSquare * 3 * kRunPenaltyLevels * kRunPenaltyLevels;

// The index of each histogram entry (in its order) that lowers the error of all pixels plus
// kRunPenalty for each pair of neighbours in a line whose indices differ; a transparent pixel
// counts as index 0, a line's ends as nothing; a value that EntryChoice::mayHide forbids never
// takes 0. Found by changing one value at a time while that
// lowers the sum, in the entries' order, from each value's nearest choice: the same labels on
// every run. The neighbours are those the picture's survey counted.
std::vector<uint8_t> LabelValues(const PictureSurvey& survey,
                                 const std::vector<EntryChoice>& choices);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_VALUE_LABELS_H_
