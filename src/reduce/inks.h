// The inks of an image: the few exact colours that cover parts of it by themselves (a text's
// fill and outline, a box, a shadow), as against the many blends at their edges.
//
// A viewer reads a subtitle by its inks: an entry spent on the blends at the cost of an ink turns
// a text's colour into a compromise (a yellow line grey, the last syllables of a karaoke line
// another hue). So the inks of the text take their entries first, and the search has only the
// rest to spend.
#ifndef XSUB_REDUCE_INKS_H_
#define XSUB_REDUCE_INKS_H_

#include <cstddef>
#include <optional>
#include <vector>

#include "reduce/objective.h"
#include "reduce/picture_survey.h"
#include "reduce/pixel_mapping.h"

namespace xsub::reduce {

struct InkValue {
  std::size_t entry = 0;  // in the histogram
  Color look{};           // the entry's best opaque colour; an opaque ink's own colour
  uint64_t pixels = 0;
  int64_t lookCost = 0;  // of one pixel shown as look
  // As opaque as the image's most opaque ink, or nearly, or a translucent fill inside its
  // outline: a text's fill or outline rather than the half-transparent box or shadow behind it.
  bool text = false;
};

// The image's inks, the text's first, each kind by pixel count (most first, then in the
// histogram's order). A value is an ink when it fills areas of its own (not only edges) and
// covers at least a share of the shown pixels, or, having an entry of previous within two
// levels of its look, at least a few pixels: an ink keeps its colour while it shrinks. Values
// that step by a few levels from one to the next (a gradient) are no inks, as no entry could
// hold them all, unless they all lie that close together. A thin value that is a mix of inks
// is a soft edge, but for a half-transparent one covering a 64th of the picture: a shadow.
std::vector<InkValue> FindInks(const PictureSurvey& survey, const Targets& targets,
                               const std::optional<Palette>& previous);

// The inks whose pixels show something visibly other than the ink under labels (one index an
// entry of colors), as Reduction::inksLost tells them: an ink shown in an entry that keeps it
// (KeepsInk) is not.
std::vector<Ink> LostInks(const std::vector<InkValue>& inks, const ColorHistogram& histogram,
                          const std::vector<EntryChoice>& choices,
                          const std::vector<uint8_t>& labels, const Palette& colors);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_INKS_H_
