// Override tags that libass does not know. It skips such a tag without a word, so a typo in a
// script ("{\blod1}") would reach the packets as an event drawn without it; they are found here
// first, before anything is rendered.
#ifndef XSUB_TRACK_SCRIPT_ASS_OVERRIDE_TAGS_H_
#define XSUB_TRACK_SCRIPT_ASS_OVERRIDE_TAGS_H_

#include <optional>
#include <string>
#include <string_view>

#include "xsub/track.hpp"

namespace xsub::track {

// The first tag in the override blocks of an event's text (as a Dialogue line holds it) that
// libass 0.17 does not know, as "\name", or nothing when it knows them all.
std::optional<std::string> FindUnknownOverrideTag(std::string_view eventText);

// Tells report of the first unknown tag of an event at place. In keep-going mode the event stays
// and is drawn as libass draws it, without the tag.
void CheckOverrideTags(std::string_view eventText, const Place& place, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_ASS_OVERRIDE_TAGS_H_
