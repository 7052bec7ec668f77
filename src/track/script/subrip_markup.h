// The text of a SubRip event as the text of one ASS Dialogue line. SubRip files in the wild
// carry HTML-like tags, character references and the position codes of ASS ("{\an8}"); what a
// player draws of them is drawn, and everything else is turned into characters that libass can
// only ever read as event text: no control character, no line break but "\N", no brace or
// backslash that could open an override block or an escape the file did not mean.
#ifndef XSUB_TRACK_SCRIPT_SUBRIP_MARKUP_H_
#define XSUB_TRACK_SCRIPT_SUBRIP_MARKUP_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xsub/track/problem.hpp"

namespace xsub::track {

// Markup left out of the drawing: a tag "<span>", an override tag "{\fs}", an unknown colour.
struct SkippedMarkup {
  std::string what;        // the same text for every use of one tag name
  int32_t lineOffset = 0;  // of the text line it is on, 0 for the first
};

struct MarkupResult {
  std::string assText;
  // Unless the markup was understood (or, not strict, skipped): at the line it is on.
  std::optional<Problem> error;
  std::vector<SkippedMarkup> skipped;  // in the order met; never filled in strict mode
};

// Text lines joined by '\n' into ASS event text. <i> <b> <u> <s> <font color> become override
// tags, <br> a line break, &amp; &lt; &gt; &quot; &apos; &nbsp; and &#N; &#xN; the characters
// they name, and override blocks of position codes (\an1 to \an9 and the older \a forms), of
// the switches \i \b \u \s (0 or 1) and of the text colour \c (\1c) go to libass. Any other
// tag or override tag is left out and listed in skipped, or with strict is an error. Braces and
// backslashes outside such blocks are the characters they are; tabs become spaces and other
// control characters are dropped.
// firstLine is the place of the text's first line.
MarkupResult SubripMarkupToAss(std::string_view text, bool strict = false,
                               const Place& firstLine = {});

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_SUBRIP_MARKUP_H_
