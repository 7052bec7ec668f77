// BDN timecodes "HH:MM:SS:FF" counted in frames of the track's rate, with SMPTE drop-frame
// numbering at 29.97 and 59.94, and their conversion to and from milliseconds.
#ifndef XSUB_TRACK_BDN_TIMECODE_H_
#define XSUB_TRACK_BDN_TIMECODE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xsub::track {

// A frame rate as the exact ratio the name stands for: 23.976 is 24000/1001.
struct FrameRate {
  int64_t numerator = 25;
  int64_t denominator = 1;
  int32_t framesPerSecondLabel = 25;  // the count FF runs to: 24 for 23.976
  bool dropFrame = false;
};

// "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"; drop-frame only at 29.97 and 59.94.
std::optional<FrameRate> ParseFrameRate(std::string_view text, bool dropFrame);
std::string FrameRateText(const FrameRate& rate);

// The frame number a timecode names; ';' may stand before FF.
std::optional<int64_t> ParseTimecode(std::string_view text, const FrameRate& rate);
std::string FormatTimecode(int64_t frame, const FrameRate& rate);

// The start of a frame in whole milliseconds (rounded to nearest), and the frame a time falls
// nearest to, so that a frame survives the round trip through milliseconds.
int64_t FrameToMs(int64_t frame, const FrameRate& rate);
int64_t MsToFrame(int64_t ms, const FrameRate& rate);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BDN_TIMECODE_H_
