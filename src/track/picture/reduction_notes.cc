#include "track/picture/reduction_notes.h"

#include <utility>

namespace xsub::track {
namespace {

constexpr std::size_t kEventsTold = 5;
constexpr std::size_t kEventsNamed = 8;

}  // namespace

void ReductionNotes::Add(const PictureOutcome& outcome) {
  for (const Problem& note : outcome.notes) {
    if (events_.emplace(note.place.file, note.place.event, note.place.position).second) {
      firstOfEach_.push_back(note);
    }
  }
}

void ReductionNotes::Tell(Report& report) const {
  for (std::size_t i = 0; i < firstOfEach_.size() && i < kEventsTold; ++i) {
    report.Note(firstOfEach_[i].Text());
  }
  if (firstOfEach_.size() <= kEventsTold) return;
  // A stream that names no events names its pictures by their position.
  const bool positions = !firstOfEach_[kEventsTold].place.position.empty();
  std::string named;
  for (std::size_t i = kEventsTold; i < firstOfEach_.size() && i < kEventsTold + kEventsNamed;
       ++i) {
    const Place& place = firstOfEach_[i].place;
    named += (named.empty() ? ""
              : positions   ? "; "
                            : ", ") +
             (positions ? place.position : std::to_string(place.event));
  }
  const std::size_t more = firstOfEach_.size() - kEventsTold;
  const bool one = more == 1;
  const std::string kind = positions ? (one ? " more picture" : " more pictures")
                                     : (one ? " more event" : " more events");
  report.Note(firstOfEach_[kEventsTold].place.file + ": the colours of " + std::to_string(more) +
              kind + " are shown visibly other than they are, as above (" +
              (positions ? "at " : (one ? "event " : "events ")) + named +
              (more > kEventsNamed ? (positions ? "; ..." : ", ...") : "") + ")");
}

void GatherOutcomes(std::span<PictureOutcome> outcomes, EncodedTrack& track, Report& report) {
  ReductionNotes notes;
  for (PictureOutcome& outcome : outcomes) {
    notes.Add(outcome);
    if (outcome.problem) report.Fail(std::move(*outcome.problem));
    if (outcome.encoded) track.pictures.push_back(std::move(*outcome.encoded));
  }
  notes.Tell(report);
}

}  // namespace xsub::track
