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
#include <memory>
#include <mutex>
#include <span>

#include "track/fit/picture_fit.h"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"
#include "xsub/track/video_fit.hpp"

namespace xsub::track {

// What the caller asks of the frame beyond what the input says.
struct FrameOptions {
  // The track fitted to the video it plays with: resized, kept inside a crop, retimed.
  VideoFit fit;
};

// What the fitting stage did, added up from every job's pictures.
class FitCounts {
 public:
  void Add(const FitTally& tally) {
    const std::lock_guard<std::mutex> hold(lock_);
    total_.Add(tally);
  }
  FitTally Total() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return total_;
  }

 private:
  mutable std::mutex lock_;
  FitTally total_;
};

// The frame a stage sees: the input's, and the one the track is written in.
struct FrameContext {
  int32_t inputWidth = 0;
  int32_t inputHeight = 0;
  int32_t width = 0;
  int32_t height = 0;
  const FrameOptions* options = nullptr;
  // The fit planned for the input's frame, null where it changes nothing; what it did.
  std::shared_ptr<const PictureFit> fit;
  std::shared_ptr<FitCounts> fitCounts;
};

// The frame the track is written in, for an input of the given frame (or of the fit's source
// frame, where given). Throws TrackError for a fit that cannot apply to it.
FrameContext OutputFrame(int32_t inputWidth, int32_t inputHeight, const FrameOptions& options);

// Once every picture is through: the notes of what the stages did to the track, and what the
// input said of itself made true of the frame written.
void TellStageNotes(const FrameContext& frame, Report& report);
BdnDescription DescriptionInFrame(BdnDescription bdn, const FrameContext& frame);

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
