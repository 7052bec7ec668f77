// How close resized pictures come to an ideal resize once reduced to a packet's colours: the
// composite PSNR over black, white and mid grey of a track's pictures resized three ways (the
// track library's resize, a plain nearest-pixel one, and an ideal Lanczos on premultiplied
// alpha in double precision), each then reduced by the track library's reducer, against the
// ideal resize unreduced.
#ifndef XSUB_BENCH_FIT_QUALITY_H_
#define XSUB_BENCH_FIT_QUALITY_H_

#include <cstddef>

#include "xsub/track.hpp"

namespace xsub::track {

struct FitQuality {
  double ours = 0;     // dB
  double ideal = 0;    // the ideal resize reduced: the most a resize then reduction can give
  double nearest = 0;  // nearest pixel, reduced
  std::size_t pictures = 0;
};

// Every picture of track (in its frame) resized to target.
FitQuality MeasureFitQuality(const Track& track, ScreenFrame target, const Reduce& reduce);

}  // namespace xsub::track

#endif  // XSUB_BENCH_FIT_QUALITY_H_
