// A faint picture (the first or last step of a fade) shows as the whole text or not at all.
//
// Alone, each value of such a picture is nearer to nothing than to any opaque colour or only a
// little farther, so some values would show and others hide: the step would come out as specks
// and bits of glyph edges. So what is seen is judged against the picture's own opacity, and the
// picture then shows whole or hides whole, whichever errs less.
#ifndef XSUB_REDUCE_FAINT_PICTURES_H_
#define XSUB_REDUCE_FAINT_PICTURES_H_

#include <cstdint>
#include <vector>

#include "reduce/objective.h"
#include "reduce/picture_rows.h"
#include "reduce/picture_survey.h"
#include "reduce/pixel_mapping.h"

namespace xsub::reduce {

// The alpha of the picture's most opaque value.
uint32_t PictureAlpha(const ColorHistogram& histogram);

// From this alpha up a value of a picture of that alpha is seen: kSeenAlpha of an opaque
// picture, the same share of a fainter one's.
uint32_t SeenAlpha(uint32_t pictureAlpha);

// A picture fainter than kSeenAlpha.
inline bool IsFaint(uint32_t pictureAlpha) { return pictureAlpha < kSeenAlpha; }

// Whether showing nothing errs no more than the picture under labels (one index an entry),
// their changes of index between neighbours counted as LabelValues counts them.
bool HidingErrsLess(const PictureSurvey& survey, const Targets& targets, const Palette& palette,
                    const std::vector<uint8_t>& labels);

// The same a line at a time, for a faint line beside others (a line fading in while another
// is shown, or two fading at their own opacities): each line whose values are all below
// kSeenAlpha shows whole (each of its values from SeenAlpha of the line's own most opaque one up
// at its nearest colour) or hides whole, whichever errs less, its values' labels changed so. A
// value shared by lines shows or hides with the first faint one. Returns, for each entry,
// whether a faint line hid it so; empty where none did.
std::vector<bool> WholeFaintLines(const PictureSurvey& survey, const PictureRows& rows,
                                  const std::vector<EntryChoice>& choices,
                                  std::vector<uint8_t>& labels);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_FAINT_PICTURES_H_
