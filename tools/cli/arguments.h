// The tool's value syntaxes: times, colours, positions and display flags.
#ifndef XSUB_TOOLS_CLI_ARGUMENTS_H_
#define XSUB_TOOLS_CLI_ARGUMENTS_H_

#include <array>
#include <cstdint>
#include <string>

#include "xsub.hpp"
#include "xsub/track/placement.hpp"

namespace xsub::tool {

// The places the tool reads are the track library's.
using track::Alignment;
using FrameSize = track::ScreenFrame;
using track::Margin;
using track::Position;

// A time to milliseconds, in the forms people copy from subtitle files: "H:MM:SS.mmm" (hours 0 to
// 99), "HH:MM:SS,mmm" (SubRip), "H:MM:SS.cc" (ASS: the fraction is decimal, so .5 is 500 ms), or
// seconds such as "62.5"; each with up to three digits of fraction, or none. Times past
// 99:59:59.999 are refused, since a packet's timestamp has two digits of hours.
uint32_t ParseTime(const std::string& option, const std::string& text);
std::string FormatTime(uint32_t ms);
// The end of a display of durationMs from startMs; refused past 99:59:59.999.
uint32_t EndFromDuration(uint32_t startMs, uint32_t durationMs);

// "RRGGBB,RRGGBB,RRGGBB", each optionally with a leading '#': palette entries 1 to 3.
std::array<Color, 3> ParseColors(const std::string& text);
std::string ColorHex(const Color& color);

// "X,Y", each -32768 to 65535 (the header keeps 16 bits).
Position ParsePosition(const std::string& text);

// "WxH" (also with X or a times sign), each 1 to 65535.
FrameSize ParseFrameSize(const std::string& option, const std::string& text);

// The nine places in a frame as people name them: "bottom-centre", "top left", "centre", "top",
// "middle-right", "bottom-center"..., or a keypad digit 1 to 9 as subtitle scripts number them
// (1 bottom-left, 5 centre, 9 top-right).
Alignment ParseAlignment(const std::string& text);

// "N" for both axes or "X,Y", each 0 to 65535.
Margin ParseMargin(const std::string& text);

// Digits 0 to 3 naming the palette indices to show, e.g. "0123" or "13".
Shown ParseShown(const std::string& text);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_ARGUMENTS_H_
