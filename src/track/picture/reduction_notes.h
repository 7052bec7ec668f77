// The reducer's notes of a track, told once an event: a picture split many times (a fade, a
// karaoke line) would say the same thing for every piece, and a track may say it of hundreds
// of events, so beyond the first few they are summed up in one line.
#ifndef XSUB_TRACK_PICTURE_REDUCTION_NOTES_H_
#define XSUB_TRACK_PICTURE_REDUCTION_NOTES_H_

#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "track/picture/picture_encoder.h"
#include "xsub/track.hpp"

namespace xsub::track {

class ReductionNotes {
 public:
  // Outcomes come in time order.
  void Add(const PictureOutcome& outcome);
  void Tell(Report& report) const;

 private:
  std::vector<Problem> firstOfEach_;  // the first note of each event, in time order
  std::set<std::tuple<std::string, int32_t, std::string>> events_;
};

// outcomes, in time order, into track: each picture kept, each fault to report.Fail, and the
// reducer's notes told as above.
void GatherOutcomes(std::span<PictureOutcome> outcomes, EncodedTrack& track, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PICTURE_REDUCTION_NOTES_H_
