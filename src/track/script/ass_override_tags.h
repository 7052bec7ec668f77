// Override tags that libass does not know. It skips such a tag without a word, so a typo in a
// script ("{\blod1}") would reach the packets as an event drawn without it; they are found here
// first, before anything is rendered.
#ifndef XSUB_TRACK_SCRIPT_ASS_OVERRIDE_TAGS_H_
#define XSUB_TRACK_SCRIPT_ASS_OVERRIDE_TAGS_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "track/base/fault.h"
#include "xsub/track.hpp"

namespace xsub::track {

// The first tag in the override blocks of an event's text (as a Dialogue line holds it) that
// libass 0.17 does not know ("unknown override tag \\name", at its backslash), or nothing when it
// knows them all.
MaybeFault FindUnknownOverrideTag(std::string_view eventText);

// Tells report of the first unknown tag of an event at place (with the byte of the script it
// lies at, where the text starts at textByte of the script's file). In keep-going mode the
// event stays and is drawn as libass draws it, without the tag.
void CheckOverrideTags(std::string_view eventText, const Place& place,
                       std::optional<uint64_t> textByte, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_ASS_OVERRIDE_TAGS_H_
