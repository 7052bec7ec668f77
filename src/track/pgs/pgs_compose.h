// One PGS composition as a picture: each object decoded once, however many times the
// composition shows it, and what it shows of it (its crop) coloured by the composition's palette
// straight into one picture over the union of the shown areas, as one BDN event shows two
// graphics.
#ifndef XSUB_TRACK_PGS_PGS_COMPOSE_H_
#define XSUB_TRACK_PGS_PGS_COMPOSE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "track/base/fault.h"
#include "track/pgs/pgs_display_sets.h"
#include "track/picture/rgba_canvas.h"

namespace xsub::track {

// The pixels composing costs: those of its picture, or those decoded where the objects hold
// more (a small crop of a large object), whichever is more. A track's limit counts these.
uint64_t PgsComposeCost(const PgsComposition& composition);

// Returns why the picture cannot be made (an object's run-length code is damaged). With
// DiscPixels::kPalettedAlone, the picture's palette indices alone where they hold it.
MaybeFault ComposePgs(const PgsComposition& composition, bool bt709, DiscPixels pixels,
                      PlacedPicture& picture);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_COMPOSE_H_
