#include "cli/video_fit_options.h"

#include <optional>
#include <vector>

#include "cli/arguments.h"
#include "cli/tool_error.h"
#include "common/text.h"

namespace xsub::tool {
namespace {

std::optional<uint32_t> Number(const std::string& text, uint32_t least) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (!common::IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value < least || value > 65535) return std::nullopt;
  return value;
}

}  // namespace

track::VideoCrop ParseVideoCrop(const std::string& text) {
  const std::string expected =
      "--video-crop '" + text +
      "': expected WIDTHxHEIGHT+LEFT+TOP, the area of the frame the video keeps, e.g. "
      "1920x800+0+140";
  const std::size_t times = text.find_first_of("xX");
  const std::size_t plus = text.find('+');
  const std::size_t secondPlus = plus == std::string::npos ? plus : text.find('+', plus + 1);
  if (times == std::string::npos || plus == std::string::npos || secondPlus == std::string::npos ||
      times > plus) {
    throw UsageError(expected);
  }
  const auto width = Number(text.substr(0, times), 1);
  const auto height = Number(text.substr(times + 1, plus - times - 1), 1);
  const auto left = Number(text.substr(plus + 1, secondPlus - plus - 1), 0);
  const auto top = Number(text.substr(secondPlus + 1), 0);
  if (!width || !height || !left || !top) throw UsageError(expected);
  return {*width, *height, *left, *top};
}

int32_t ParseShift(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const bool sign = negative || (!text.empty() && text[0] == '+');
  uint32_t ms = 0;
  try {
    ms = ParseTime("--shift", sign ? text.substr(1) : text);
  } catch (const UsageError&) {
    throw UsageError("--shift '" + text +
                     "': expected a TIME with an optional + or - before it, e.g. -0.5 or "
                     "+0:00:01.500, up to 99:59:59.999 either way");
  }
  return negative ? -static_cast<int32_t>(ms) : static_cast<int32_t>(ms);
}

track::Fps ParseRate(const std::string& option, const std::string& text) {
  if (const std::optional<track::Fps> rate = track::ParseFps(text)) return *rate;
  throw UsageError(option + " '" + text +
                   "': expected frames a second from 1 to 1000, such as 25, 23.976 (which is "
                   "24000/1001), 29.97, 59.94 or a fraction such as 24000/1001");
}

void ReadVideoFitOptions(const CommandLine& line, track::TrackOptions& options) {
  if (const auto frame = line.Value("--source-frame")) {
    const FrameSize size = ParseFrameSize("--source-frame", *frame);
    options.sourceFrame = track::ScreenFrame{size.width, size.height};
  }
  if (const auto crop = line.Value("--video-crop")) options.videoCrop = ParseVideoCrop(*crop);
  if (const auto shift = line.Value("--shift")) options.shiftMs = ParseShift(*shift);
  if (line.Has("--fps-from") != line.Has("--fps-to")) {
    throw UsageError(std::string(line.Has("--fps-from") ? "--fps-from" : "--fps-to") + " without " +
                     (line.Has("--fps-from") ? "--fps-to" : "--fps-from") +
                     ": a change of frame rate needs the rate to change from and the one to "
                     "change to");
  }
  if (const auto from = line.Value("--fps-from")) options.fpsFrom = ParseRate("--fps-from", *from);
  if (const auto to = line.Value("--fps-to")) options.fpsTo = ParseRate("--fps-to", *to);
}

}  // namespace xsub::tool
