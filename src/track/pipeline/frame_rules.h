// The rules of the frame that every picture of every input passes, in one list, in order:
// between the reader that made the picture and the reducer (picture stages), and between the
// reducer and the encoder (the rule on what a packet must show).
//
// Adding a stage: write it in frame_rules.cc as a PictureStage (it may change the picture's
// pixels, place, times and flags in place, or drop it by returning false), put it in
// kPictureStages where it belongs in the order, and put what it needs from the caller into
// FrameOptions (the tool and the Python module fill those). A stage that changes the frame's
// size says so in OutputFrame, which every sink uses.
#ifndef XSUB_TRACK_PIPELINE_FRAME_RULES_H_
#define XSUB_TRACK_PIPELINE_FRAME_RULES_H_

#include <cstdint>
#include <span>

#include "xsub/track/picture.hpp"

namespace xsub::track {

// What the caller asks of the frame beyond what the input says. Empty today: every stage of
// the list applies to every picture.
struct FrameOptions {};

// The frame a stage sees: the input's, and the one the track is written in.
struct FrameContext {
  int32_t inputWidth = 0;
  int32_t inputHeight = 0;
  int32_t width = 0;
  int32_t height = 0;
  const FrameOptions* options = nullptr;
};

// The frame the track is written in, for an input of the given frame.
FrameContext OutputFrame(int32_t inputWidth, int32_t inputHeight, const FrameOptions& options);

// Returns false to drop the picture.
using PictureStage = bool (*)(TimedPicture& picture, const FrameContext& frame);

// Whether any stage would change picture (so that a picture held elsewhere is copied only then).
bool StagesChange(const TimedPicture& picture, const FrameContext& frame);
// Every stage in order; false when one dropped the picture.
bool ApplyPictureStages(TimedPicture& picture, const FrameContext& frame);

// After the reducer: a picture whose every pixel is index 0 shows nothing and becomes no
// packet; the picture before it ends where it would have begun, as it already does.
bool ShowsNothing(std::span<const uint8_t> indices);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PIPELINE_FRAME_RULES_H_
