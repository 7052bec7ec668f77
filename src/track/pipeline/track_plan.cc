// A track held whole (read first for a reducer that needs every picture, or made by the
// caller) through the pipeline: each picture is an item of its own.
#include <cstddef>
#include <vector>

#include "track/pipeline/pipeline.h"
#include "xsub/track/encode.hpp"

namespace xsub::track {
namespace {

void CheckTiming(const std::vector<TimedPicture>& pictures) {
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    if (pictures[i].startMs < pictures[i - 1].endMs) {
      throw TrackError({pictures[i].source,
                        "this picture starts before the one before it ends; a track's pictures "
                        "follow one another"});
    }
  }
}

class HeldTrackPlan final : public PicturePlan {
 public:
  explicit HeldTrackPlan(const Track& track) : track_(track) { CheckTiming(track.pictures); }

  int32_t FrameWidth() const override { return track_.frameWidth; }
  int32_t FrameHeight() const override { return track_.frameHeight; }
  TrackMetadata Metadata() const override { return {track_.language, track_.bdn}; }
  std::size_t ItemCount() const override { return track_.pictures.size(); }
  bool ContinuesPrevious(std::size_t item) const override {
    return track_.pictures[item].continuesPrevious;
  }
  ItemSpan SpanOf(std::size_t item) const override {
    const TimedPicture& picture = track_.pictures[item];
    return {picture.startMs, picture.endMs, picture.forced};
  }
  void MakePictures(std::size_t item, std::size_t, PictureOut& out) override {
    out.Take(track_.pictures[item]);
  }

 private:
  const Track& track_;
};

}  // namespace

EncodedTrack EncodeTrack(const Track& track, const Reduce& reduce, int32_t jobs, Report& report) {
  HeldTrackPlan plan(track);
  MemorySink sink;
  return EncodePlanned(plan, reduce, jobs, nullptr, sink, report);
}

}  // namespace xsub::track
