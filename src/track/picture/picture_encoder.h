// One rendered or read picture to a packet, in two steps: its four colours (the input's exact
// indices, or the reducer's of its RGBA at an even height), then the packer and xsub::Encode,
// with a fault told at the picture's place.
#ifndef XSUB_TRACK_PICTURE_PICTURE_ENCODER_H_
#define XSUB_TRACK_PICTURE_PICTURE_ENCODER_H_

#include <array>
#include <optional>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {

struct PictureOutcome {
  std::optional<EncodedPicture> encoded;
  std::optional<Problem> problem;
  std::optional<std::array<Color, 3>> colors;  // of the reduction, when there was one
  std::vector<Problem> notes;                  // the reducer's, at the picture's place
};

// The first step: indexed gets the picture's indices, of an even height, unless the outcome
// holds a problem. before is the outcome of the picture before in the track, if known: its
// colours go to the reducer where timed continues it.
PictureOutcome ReducePicture(const TimedPicture& timed, const Reduce& reduce,
                             const PictureOutcome* before, IndexedPicture& indexed);
// The same for a picture that is not needed afterwards: it is padded where it lies, and its
// pixels are given back for the next picture rendered on this thread.
PictureOutcome ReducePicture(TimedPicture&& timed, const Reduce& reduce,
                             const PictureOutcome* before, IndexedPicture& indexed);
// The second step: indexed, of an even height, into outcome's packet (or its problem).
void EncodeReduced(const TimedPicture& timed, const IndexedPicture& indexed,
                   PictureOutcome& outcome);

// Both steps.
PictureOutcome EncodePicture(const TimedPicture& timed, const Reduce& reduce,
                             const PictureOutcome* before = nullptr);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PICTURE_PICTURE_ENCODER_H_
