// The reducer's notes of a track, told once an event: a picture split many times (a fade, a
// karaoke line) would say the same thing for every piece, and a track may say it of hundreds
// of events, so beyond the first few they are summed up in one line.
#ifndef XSUB_TRACK_PICTURE_REDUCTION_NOTES_H_
#define XSUB_TRACK_PICTURE_REDUCTION_NOTES_H_

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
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
  // Whether place's event was noted before: by its number for a script's event (which shows in
  // many pictures, among others'), by its position for a stream's picture (each has its own,
  // and its notes come together, so the last position noted is all there is to compare).
  bool Seen(const Place& place);

  // The first note of the first events, in time order, as many as Tell names: a long track's
  // notes would otherwise be kept to the end, a few hundred bytes each.
  std::vector<Problem> firstOfEach_;
  std::size_t events_ = 0;  // noted, each once
  std::map<std::string, std::set<int32_t>> eventsOfFile_;
  std::string lastFile_;
  std::string lastPosition_;
};

// The event whose colours the notes of indexed tell of, among those timed.eventAreas tells
// apart: the one holding most pixels of indexed.noteValues; where none are given, the one that
// reduced shows most visibly other than timed's picture (over black and over white); else the
// picture's first event. indexed holds the reduction of the picture, of its size.
Place EventChanged(const TimedPicture& timed, const IndexedPicture& indexed);

// outcomes, in time order, into track: each picture kept, each fault to report.Fail, and the
// reducer's notes told as above.
void GatherOutcomes(std::span<PictureOutcome> outcomes, EncodedTrack& track, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PICTURE_REDUCTION_NOTES_H_
