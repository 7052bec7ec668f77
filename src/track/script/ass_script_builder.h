// SubRip events as an ASS script for libass: one style made from SubripStyle at the frame's
// size, one Dialogue line per event. The lines carry placeholder times; the renderer is given
// each event's exact milliseconds afterwards, since ASS text keeps only hundredths.
#ifndef XSUB_TRACK_SCRIPT_ASS_SCRIPT_BUILDER_H_
#define XSUB_TRACK_SCRIPT_ASS_SCRIPT_BUILDER_H_

#include <cstdint>
#include <span>
#include <string>

#include "track/script/subrip_parser.h"
#include "xsub/track.hpp"

namespace xsub::track {

// Throws TrackError naming name when the style cannot be written as ASS (a comma in the font
// name, a size that is not a positive number), or naming the event when its text holds a
// control character, which could end its Dialogue line.
std::string BuildAssScript(std::span<const SubripEvent> events, const SubripStyle& style,
                           int32_t frameWidth, int32_t frameHeight, const std::string& name);

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_ASS_SCRIPT_BUILDER_H_
