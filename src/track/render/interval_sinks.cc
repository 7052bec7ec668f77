#include "track/render/interval_sinks.h"

#include <utility>

#include "track/picture/reduction_notes.h"

namespace xsub::track {

void TrackSink::Begin(std::size_t intervalCount, std::size_t) { intervals_.resize(intervalCount); }

void TrackSink::Take(std::size_t interval, TimedPicture&& picture) {
  intervals_[interval].push_back(std::move(picture));
}

Track TrackSink::Finish(const RenderOptions& options) {
  Track track;
  track.frameWidth = options.frameWidth;
  track.frameHeight = options.frameHeight;
  for (std::vector<TimedPicture>& pictures : intervals_) {
    for (TimedPicture& picture : pictures) track.pictures.push_back(std::move(picture));
  }
  return track;
}

void EncodingSink::Begin(std::size_t intervalCount, std::size_t mostPictures) {
  intervals_.resize(intervalCount);
  done_.assign(intervalCount, false);
  // Named for the bound; the writer renames them at the end should the count need fewer digits.
  if (writer_ != nullptr) streamDigits_ = PacketNameDigits(mostPictures);
}

// Each interval's outcomes are its own thread's until Done, so only Done takes the lock. A
// stretch is drawn in order on one thread, so the picture before a continuing one is this
// thread's too: the last one kept in this interval or the nearest one before it.
void EncodingSink::Take(std::size_t interval, TimedPicture&& picture) {
  const PictureOutcome* before = nullptr;
  if (picture.continuesPrevious) {
    for (std::size_t at = interval + 1; at-- > 0 && before == nullptr;) {
      if (!intervals_[at].empty()) before = &intervals_[at].back();
    }
  }
  intervals_[interval].push_back(EncodePicture(std::move(picture), reduce_, before));
}

void EncodingSink::Done(std::size_t interval) {
  std::vector<std::pair<std::size_t, EncodedPicture*>> ready;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    done_[interval] = true;
    if (streamDigits_ == 0) return;
    for (; nextInterval_ < done_.size() && done_[nextInterval_]; ++nextInterval_) {
      for (PictureOutcome& outcome : intervals_[nextInterval_]) {
        if (outcome.encoded) ready.emplace_back(nextPacket_++, &*outcome.encoded);
      }
    }
  }
  // The writer keeps what the manifest needs of a packet written, so its bytes go at once: a
  // long script would otherwise hold every packet until the end.
  for (const auto& [index, picture] : ready) {
    writer_->WritePacket(index, streamDigits_, *picture);
    picture->packet = Packet();
  }
}

EncodedTrack EncodingSink::Finish(const RenderOptions& options, Report& report) {
  EncodedTrack track;
  track.frameWidth = options.frameWidth;
  track.frameHeight = options.frameHeight;
  std::vector<PictureOutcome> outcomes;
  for (std::vector<PictureOutcome>& ofInterval : intervals_) {
    for (PictureOutcome& outcome : ofInterval) outcomes.push_back(std::move(outcome));
  }
  GatherOutcomes(outcomes, track, report);
  return track;
}

}  // namespace xsub::track
