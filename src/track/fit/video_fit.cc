// Fitting a track read whole: the stage applied to each picture on the jobs' threads, the
// pictures that leave the track let go, the notes told once.
#include "xsub/track/video_fit.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "common/time.h"
#include "track/base/parallel.h"
#include "track/base/video_format.h"
#include "track/fit/picture_fit.h"

namespace xsub::track {
namespace {

std::string Size(const ScreenFrame& frame) {
  return std::to_string(frame.width) + "x" + std::to_string(frame.height);
}

void CheckFrame(const std::optional<ScreenFrame>& frame, const char* what) {
  if (!frame) return;
  if (frame->width == 0 || frame->height == 0 || frame->width > 65535 || frame->height > 65535) {
    throw TrackError(
        {{}, std::string(what) + " " + Size(*frame) + ": each side must be 1 to 65535 pixels"});
  }
}

}  // namespace

void CheckVideoFit(const VideoFit& fit) {
  CheckFrame(fit.frame, "the frame");
  CheckFrame(fit.sourceFrame, "the source frame");
  if (fit.fpsFrom.has_value() != fit.fpsTo.has_value()) {
    throw TrackError({{},
                      "a frame rate change needs both rates, the one to change from and the "
                      "one to change to"});
  }
  for (const std::optional<Fps>& rate : {fit.fpsFrom, fit.fpsTo}) {
    if (rate && (rate->denominator == 0 || rate->numerator < rate->denominator ||
                 rate->numerator > 1000u * rate->denominator || rate->numerator > 1000000 ||
                 rate->denominator > 1001)) {
      throw TrackError({{},
                        "a frame rate must be 1 to 1000 frames a second, a fraction of at "
                        "most 1000000/1001"});
    }
  }
  if (fit.shiftMs > int64_t{kMaxTimeMs} || fit.shiftMs < -int64_t{kMaxTimeMs}) {
    throw TrackError({{}, "a shift is at most " + common::FormatClock(kMaxTimeMs) + " either way"});
  }
}

ScreenFrame FittedFrame(const VideoFit& fit, ScreenFrame sourceFrame) {
  return PlanFit(fit, fit.sourceFrame.value_or(sourceFrame)).target;
}

std::string FittedVideoFormat(const std::string& videoFormat, ScreenFrame frame) {
  if (videoFormat.empty()) return videoFormat;
  const FrameSize size{static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height)};
  const auto names = [&](const std::string& name) {
    const std::optional<FrameSize> named = FrameSizeOfVideoFormat(name);
    return named && named->width == size.width && named->height == size.height;
  };
  if (names(videoFormat)) return videoFormat;
  // A name is the frame's lines and its scan ("1080i"): the source's scan where the new frame
  // has a name with it.
  const std::string sameScan = std::to_string(frame.height) + videoFormat.back();
  if (names(sameScan)) return sameScan;
  return VideoFormatOfFrameSize(size).value_or("");
}

Track FitTrack(Track track, const VideoFit& fit, int32_t jobs, Report& report) {
  const ScreenFrame source = fit.sourceFrame.value_or(ScreenFrame{
      static_cast<uint32_t>(track.frameWidth), static_cast<uint32_t>(track.frameHeight)});
  const PictureFit stage(fit, source);
  const ScreenFrame target = stage.geometry().target;
  track.frameWidth = static_cast<int32_t>(target.width);
  track.frameHeight = static_cast<int32_t>(target.height);
  track.bdn.videoFormat = FittedVideoFormat(track.bdn.videoFormat, target);
  if (!stage.ChangesAnything()) return track;
  std::vector<std::optional<TimedPicture>> fitted(track.pictures.size());
  std::vector<FitTally> tallies(track.pictures.size());
  ForEachItem(track.pictures.size(), jobs, [&](std::size_t item, std::size_t) {
    fitted[item] = stage.Apply(std::move(track.pictures[item]), tallies[item]);
  });
  FitTally tally;
  track.pictures.clear();
  bool previousKept = true;
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    tally.Add(tallies[i]);
    // A picture that resized to nothing shows nothing, and gets no packet.
    const bool kept = fitted[i] && fitted[i]->picture.width > 0 && fitted[i]->picture.height > 0;
    if (kept) {
      if (!previousKept) fitted[i]->continuesPrevious = false;
      track.pictures.push_back(std::move(*fitted[i]));
    }
    previousKept = kept;
  }
  for (std::string& note : stage.Notes(tally)) report.Note(std::move(note));
  return track;
}

}  // namespace xsub::track
