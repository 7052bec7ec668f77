// One PGS composition as a picture: each object decoded, cropped to what the composition shows
// of it, coloured by the composition's palette, and both objects (where there are two) drawn
// into one picture over the union of their areas, as one BDN event shows two graphics.
#ifndef XSUB_TRACK_PGS_PGS_COMPOSE_H_
#define XSUB_TRACK_PGS_PGS_COMPOSE_H_

#include <optional>
#include <string>

#include "track/pgs/pgs_display_sets.h"
#include "track/picture/rgba_canvas.h"

namespace xsub::track {

// Returns why the picture cannot be made (an object's run-length code is damaged).
std::optional<std::string> ComposePgs(const PgsComposition& composition, bool bt709,
                                      PlacedPicture& picture);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_COMPOSE_H_
