// The survey of a picture of palette indices, as one pass counts it: the histogram, interior
// pixels, transparent sides and neighbour pairs that SurveyRgba gives for the same picture drawn
// as RGBA, entry for entry, counted a stretch of one index at a time rather than a pixel.
#ifndef XSUB_REDUCE_INDEXED_SURVEY_H_
#define XSUB_REDUCE_INDEXED_SURVEY_H_

#include <array>
#include <cstdint>
#include <optional>

#include "reduce/picture_survey.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {

// Surveys an image that passed CheckImage. entryOfIndex gets the entry of each index, kNoEntry
// for one that shows nothing or that no pixel uses. An Error when a pixel's index lies past the
// palette.
std::optional<Error> SurveyIndexed(const IndexedImage& image, PictureSurvey& survey,
                                   std::array<uint32_t, 256>& entryOfIndex);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_INDEXED_SURVEY_H_
