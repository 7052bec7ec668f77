// The colour reducer as the track library takes it: every rendered picture down to palette
// index 0 and three opaque colours.
#ifndef XSUB_TOOLS_XSUB_TRACK_REDUCER_H_
#define XSUB_TOOLS_XSUB_TRACK_REDUCER_H_

#include "xsub/track.hpp"

namespace xsub::tool {

// Each picture gets the three colours that suit it best. A packet carries its own palette, so
// nothing is lost by this, and a picture is reduced as soon as it is rendered: the whole track
// is never held as RGBA.
track::Reduce PictureByPictureReducer();

// Every picture is reduced with the same three colours, the best for the track as a whole, so
// that a subtitle's colours cannot shift from one packet to the next. Needs every picture of
// the track first. Throws ToolError when the track is too large for one palette's counts.
track::Reduce SharedPaletteReducer(const track::Track& track);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_XSUB_TRACK_REDUCER_H_
