// A track fitted to the video it plays with: its pictures resized from the frame they were made
// for to the video's, kept inside the part of the frame a cropped video keeps, and its times
// shifted and retimed from one frame rate to another.
#ifndef XSUB_TRACK_VIDEO_FIT_HPP_
#define XSUB_TRACK_VIDEO_FIT_HPP_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "xsub/track/picture.hpp"
#include "xsub/track/placement.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

// The part of the source frame that a cropped video keeps, as an encoder's crop names it: a
// width x height area whose top-left pixel is at left, top.
struct VideoCrop {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t left = 0;
  uint32_t top = 0;
};

// Frames a second as an exact fraction.
struct Fps {
  uint32_t numerator = 25;
  uint32_t denominator = 1;
};

// "25", "12.5" (up to three digits of fraction) or "24000/1001", from 1 to 1000 frames a second;
// 23.976, 29.97 and 59.94 are the rates of NTSC video, 24000/1001, 30000/1001 and 60000/1001.
// Nothing for any other text.
std::optional<Fps> ParseFps(std::string_view text);

// The largest frame a track is resized to or from.
inline constexpr uint32_t kMaxFitWidth = 8192;
inline constexpr uint32_t kMaxFitHeight = 4320;

struct VideoFit {
  // The frame to make the track for; none keeps the source's (or the crop's) size. A picture
  // made for another frame is resized with its position, each axis by its own factor, so that
  // 1920 x 1080 to 720 x 576 stretches as an anamorphic video does.
  std::optional<ScreenFrame> frame;
  // The frame that the input's positions are in, in place of the one it names (a VobSub .idx
  // that says 720x576 in front of HD pictures), or for a script the frame it is drawn at.
  std::optional<ScreenFrame> sourceFrame;
  // The area of the source frame the video keeps; it becomes the frame (resized to frame where
  // that is given). A picture that reaches outside it is moved inside.
  std::optional<VideoCrop> videoCrop;
  // Every time is multiplied by fpsFrom / fpsTo (23.976 to 25 for a PAL speed-up), rounded to the
  // millisecond once, then moved by shiftMs (-99:59:59.999 to 99:59:59.999).
  int32_t shiftMs = 0;
  std::optional<Fps> fpsFrom;
  std::optional<Fps> fpsTo;
};

// Throws TrackError (with an empty place) for a fit that cannot be applied to any track: a rate
// given without the other, a shift beyond 100 hours, a frame larger than kMaxFit*.
void CheckVideoFit(const VideoFit& fit);

// The frame a track whose input names sourceFrame is made for under fit.
ScreenFrame FittedFrame(const VideoFit& fit, ScreenFrame sourceFrame);

// A BDN VideoFormat ("1080i") for a track of the given frame: the same where it names that frame,
// else the frame's name of the same scan, or its first, or empty where none names it.
std::string FittedVideoFormat(const std::string& videoFormat, ScreenFrame frame);

// Applies fit to a track read whole, whose frame is the one its input names (or fit.sourceFrame
// where given), on up to jobs threads. A picture that resizes to nothing, or whose new times
// leave what a packet holds, is left out; what was left out or moved is told in report.notes.
Track FitTrack(Track track, const VideoFit& fit, int32_t jobs, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_VIDEO_FIT_HPP_
