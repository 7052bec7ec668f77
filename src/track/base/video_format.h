// The frame sizes that BDN's VideoFormat names.
#ifndef XSUB_TRACK_BASE_VIDEO_FORMAT_H_
#define XSUB_TRACK_BASE_VIDEO_FORMAT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xsub::track {

struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
};

std::optional<FrameSize> FrameSizeOfVideoFormat(std::string_view name);
// The name for a frame size, or nothing when BDN has none for it.
std::optional<std::string> VideoFormatOfFrameSize(FrameSize size);
// The name of the smallest frame that holds one of size, or nothing when none does.
std::optional<std::string> VideoFormatHolding(FrameSize size);
// The rate video of a frame's height is mostly made at, as ParseFrameRate names it: "29.97" for
// 480 lines (NTSC), "25" for 576 (PAL), "23.976" for 720, 1080 and 2160 (film).
const char* UsualFrameRate(FrameSize size);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BASE_VIDEO_FORMAT_H_
