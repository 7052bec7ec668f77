// The steps every reduction takes, with the choice of the palette left to the caller: the fast
// search, the caller's fixed colours, or the exhaustive search that measures the fast one.
#ifndef XSUB_REDUCE_REDUCTION_STEPS_H_
#define XSUB_REDUCE_REDUCTION_STEPS_H_

#include <functional>
#include <optional>
#include <vector>

#include "reduce/color_histogram.h"
#include "reduce/objective.h"
#include "reduce/palette_search.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {

// Chooses the palette given the inks of the text that take the first entries (at most three,
// see ink_entries.h).
using PaletteChooser =
    std::function<Palette(const Targets&, const ColorHistogram&, const std::vector<PinnedInk>&)>;

struct ReductionRequest {
  bool dither = false;
  // Colours that no pixel uses are set to black, so that they carry nothing left over from a
  // search.
  bool clearUnused = true;
  std::optional<Palette> previous;  // of the picture before, as Options::previous
};

Result<Reduction> ReduceImage(const Image& image, const ReductionRequest& request,
                              const PaletteChooser& choose);
Result<Reduction> ReduceImage(const IndexedImage& image, const ReductionRequest& request,
                              const PaletteChooser& choose);

}  // namespace xsub::reduce

#endif  // XSUB_REDUCE_REDUCTION_STEPS_H_
