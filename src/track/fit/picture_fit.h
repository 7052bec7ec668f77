// The stage that fits each picture of a track to the video: the crop's area becomes the frame,
// a picture reaching outside it moves inside, the area is resized to the target frame (the
// picture through the scaler on premultiplied alpha, its position by the same factors), and the
// times are shifted and retimed. Planned once a track, applied to pictures on any thread.
#ifndef XSUB_TRACK_FIT_PICTURE_FIT_H_
#define XSUB_TRACK_FIT_PICTURE_FIT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "track/fit/frame_fit.h"
#include "track/fit/retime.h"
#include "xsub/track/picture.hpp"
#include "xsub/track/video_fit.hpp"

namespace xsub::track {

// What fitting did to the pictures it was given, for the notes of the track.
struct FitTally {
  std::size_t moved = 0;  // reached outside the crop's area
  // Held a part larger than the area, which is centred on it and cut to it: those pictures, and
  // the rows and columns of their parts that no longer show.
  std::size_t cut = 0;
  std::size_t rowsCut = 0;
  std::size_t columnsCut = 0;
  std::size_t resizedAway = 0;  // showed nothing once resized, and are left out
  RetimeTally times;
  void Add(const FitTally& other);
};

class PictureFit {
 public:
  // source is the frame the track's positions are in. Throws TrackError as CheckVideoFit and
  // PlanFit do.
  PictureFit(const VideoFit& fit, ScreenFrame source);

  const FitGeometry& geometry() const { return geometry_; }
  // Whether any picture or time changes at all; when not, Apply gives back what it is given.
  bool ChangesAnything() const;

  // The picture fitted, or nothing when its new times leave what a packet holds. A resized
  // picture loses its exact indices and is reduced like any other; one that resizes to nothing
  // comes back with no pixels (0 x 0). tally counts what was done.
  std::optional<TimedPicture> Apply(TimedPicture picture, FitTally& tally) const;

  // The notes that tell tally, naming the crop where pictures moved or were cut.
  std::vector<std::string> Notes(const FitTally& tally) const;

 private:
  // Moves each part of timed that reaches outside the crop's area inside it on its own (the
  // picture made again where they move apart); left and top are the picture's in the area.
  void MoveInsideTheArea(TimedPicture& timed, int64_t& left, int64_t& top, FitTally& tally) const;
  FitGeometry geometry_;
  Retime retime_;
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_FIT_PICTURE_FIT_H_
