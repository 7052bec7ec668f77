// The tool's value syntaxes: times, colours, positions and display flags.
#ifndef XSUB_TOOLS_XSUB_ARGUMENTS_H_
#define XSUB_TOOLS_XSUB_ARGUMENTS_H_

#include <array>
#include <cstdint>
#include <string>

#include "xsub.hpp"

namespace xsub::tool {

// "H:MM:SS.mmm" (hours 0 to 99; one to three digits of fraction, or none) to milliseconds.
uint32_t ParseTime(const std::string& option, const std::string& text);
std::string FormatTime(uint32_t ms);

// "RRGGBB,RRGGBB,RRGGBB", each optionally with a leading '#': palette entries 1 to 3.
std::array<Color, 3> ParseColors(const std::string& text);
std::string ColorHex(const Color& color);

struct Position {
  int32_t x = 0;
  int32_t y = 0;
};
// "X,Y", each -32768 to 65535 (the header keeps 16 bits).
Position ParsePosition(const std::string& text);

// Digits 0 to 3 naming the palette indices to show, e.g. "0123" or "13".
Shown ParseShown(const std::string& text);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_XSUB_ARGUMENTS_H_
