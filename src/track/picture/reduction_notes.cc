#include "track/picture/reduction_notes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace xsub::track {
namespace {

constexpr std::size_t kEventsTold = 5;
constexpr std::size_t kEventsNamed = 8;

// How visibly other the shown pixel is than the original (straight RGBA), over black and over
// white: each channel premultiplied, in 255ths of a level.
uint64_t ShownError(const uint8_t* original, const uint8_t index,
                    const std::array<Color, 3>& colors) {
  const int64_t alpha = original[3];
  const int64_t shownAlpha = index == 0 ? 0 : 255;
  uint64_t error = 0;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const int64_t shown = index == 0 ? 0 : colors[index - 1u][channel];
    const int64_t overBlack = original[channel] * alpha - shown * shownAlpha;
    const int64_t overWhite = overBlack + 255 * (shownAlpha - alpha);
    error += static_cast<uint64_t>(overBlack * overBlack + overWhite * overWhite);
  }
  return error;
}

// How much of what the notes tell lies in the area from left, top to right, bottom: pixels of
// the values they name, or where they name none, the error of every pixel shown.
uint64_t ChangedIn(const TimedPicture& timed, const IndexedPicture& indexed, std::size_t left,
                   std::size_t top, std::size_t right, std::size_t bottom) {
  const std::vector<uint8_t>& rgba = timed.picture.rgba;
  const auto width = static_cast<std::size_t>(timed.picture.width);
  uint64_t changed = 0;
  for (std::size_t y = top; y < bottom; ++y) {
    for (std::size_t x = left; x < right; ++x) {
      const std::size_t at = y * width + x;
      const uint8_t* const pixel = &rgba[at * 4];
      if (indexed.noteValues.empty()) {
        changed += ShownError(pixel, indexed.indices[at], indexed.colors);
        continue;
      }
      changed += std::any_of(indexed.noteValues.begin(), indexed.noteValues.end(),
                             [&](const std::array<uint8_t, 4>& value) {
                               return std::equal(value.begin(), value.end(), pixel);
                             });
    }
  }
  return changed;
}

}  // namespace

Place EventChanged(const TimedPicture& timed, const IndexedPicture& indexed) {
  const RgbaPicture& picture = timed.picture;
  const std::size_t width = static_cast<std::size_t>(std::max(picture.width, 0));
  const std::size_t height = static_cast<std::size_t>(std::max(picture.height, 0));
  if (timed.eventAreas.size() < 2 || indexed.width != picture.width ||
      indexed.height != picture.height || indexed.indices.size() != width * height ||
      picture.rgba.size() != width * height * 4) {
    return timed.source;
  }
  const int64_t widthLimit = std::max<int64_t>(picture.width, 0);
  const int64_t heightLimit = std::max<int64_t>(picture.height, 0);
  const EventArea* changed = nullptr;
  uint64_t most = 0;
  for (const EventArea& area : timed.eventAreas) {
    const std::size_t left =
        static_cast<std::size_t>(std::clamp<int64_t>(area.left, 0, widthLimit));
    const std::size_t top = static_cast<std::size_t>(std::clamp<int64_t>(area.top, 0, heightLimit));
    const std::size_t right = static_cast<std::size_t>(
        std::clamp<int64_t>(int64_t{area.left} + area.width, 0, widthLimit));
    const std::size_t bottom = static_cast<std::size_t>(
        std::clamp<int64_t>(int64_t{area.top} + area.height, 0, heightLimit));
    const uint64_t error = ChangedIn(timed, indexed, left, top, right, bottom);
    if (error > most) {
      most = error;
      changed = &area;
    }
  }
  return changed != nullptr ? changed->event : timed.source;
}

bool ReductionNotes::Seen(const Place& place) {
  if (place.position.empty()) return !eventsOfFile_[place.file].insert(place.event).second;
  if (place.position == lastPosition_ && place.file == lastFile_) return true;
  lastFile_ = place.file;
  lastPosition_ = place.position;
  return false;
}

void ReductionNotes::Add(const PictureOutcome& outcome) {
  for (const Problem& note : outcome.notes) {
    if (Seen(note.place)) continue;
    if (++events_ <= kEventsTold + kEventsNamed) firstOfEach_.push_back(note);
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
  const std::size_t more = events_ - kEventsTold;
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
