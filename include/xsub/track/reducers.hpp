// The reducers the library offers for a Reduce: the colour reducer picture by picture, or one
// palette for the whole track.
#ifndef XSUB_TRACK_REDUCERS_HPP_
#define XSUB_TRACK_REDUCERS_HPP_

#include "xsub/track/picture.hpp"

namespace xsub::track {

// The colour reducer of xsub/reduce.hpp as a Reduce. Each picture gets the three colours that
// suit it best: a packet carries its own palette, so nothing is lost by this, and a picture is
// reduced as soon as it is rendered, so the whole track is never held as RGBA. A picture that
// continues the one before keeps that one's colours where they still serve; one whose text,
// box and shadow need more than three colours keeps the text's and notes the rest.
Reduce PictureByPictureReducer();

// Every picture reduced with the same three colours, the best for the track as a whole, so that
// a subtitle's colours cannot shift from one packet to the next; needs every picture of the
// track first. The text colours of the most pictures take entries first; a picture whose colours
// the three cannot hold is noted. Throws TrackError when the track is too large for one
// palette's counts.
Reduce SharedPaletteReducer(const Track& track);

}  // namespace xsub::track

#endif  // XSUB_TRACK_REDUCERS_HPP_
