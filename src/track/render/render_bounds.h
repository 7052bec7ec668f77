// What one event may ask of the renderer. libass rasterises whatever sizes a script gives,
// whole, before anything is cut to the frame: a font scaled to 100,000 %, a script resolution
// of 1 x 1 against a 1080-line frame, a drawing with coordinates in the millions, each costs
// gigabytes and seconds for a picture nobody can read. Such an event is refused, with what it
// asked, before it is rendered.
#ifndef XSUB_TRACK_RENDER_RENDER_BOUNDS_H_
#define XSUB_TRACK_RENDER_RENDER_BOUNDS_H_

#include <cstdint>
#include <string_view>

#include "track/base/fault.h"

namespace xsub::track {

// The style an event starts from, in script units.
struct EventStyle {
  double fontSize = 0;
  double scaleX = 100;  // percent
  double scaleY = 100;
  double outline = 0;
  double shadow = 0;
  double spacing = 0;
  double blur = 0;
};

// Script units to frame pixels.
struct ScriptScale {
  double x = 1;
  double y = 1;
};

// The script's resolution against the frame, or why it cannot be rendered (a fault of the
// whole script, at no byte): one script unit may cover at most kMostPixelsPerUnit pixels of the
// frame.
inline constexpr double kMostPixelsPerUnit = 64;
MaybeFault CheckScriptScale(int32_t playResX, int32_t playResY, int32_t frameWidth,
                            int32_t frameHeight, ScriptScale& scale);

// Why the event of text cannot be rendered in a frame of that size, or nothing when it may be.
// What it asks is the most of every tag and of its style together, so the fault lies at the
// text's start (offset 0).
MaybeFault CheckEventDemands(std::string_view text, const EventStyle& style,
                             const ScriptScale& scale, int32_t frameWidth, int32_t frameHeight);

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_RENDER_BOUNDS_H_
