// The options of xsub convert that fit a track to the video it plays with: the input's real
// frame, the area a cropped video keeps, a shift and a change of frame rate.
#ifndef XSUB_TOOLS_CLI_VIDEO_FIT_OPTIONS_H_
#define XSUB_TOOLS_CLI_VIDEO_FIT_OPTIONS_H_

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "xsub/track.hpp"

namespace xsub::tool {

// Reads --source-frame, --video-crop, --shift, --fps-from and --fps-to into options; throws
// UsageError for a value that cannot be read and for one rate without the other.
void ReadVideoFitOptions(const CommandLine& line, track::TrackOptions& options);

// "WxH+X+Y": the video's area, each side 1 to 65535 and its corner 0 to 65535.
track::VideoCrop ParseVideoCrop(const std::string& text);
// A TIME with an optional leading + or -, up to 99:59:59.999 either way, in milliseconds.
int32_t ParseShift(const std::string& text);
// Frames a second as track::ParseFps reads them.
track::Fps ParseRate(const std::string& option, const std::string& text);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_VIDEO_FIT_OPTIONS_H_
