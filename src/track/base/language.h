// Language codes as the track's sources name them and as BDN XML spells them.
#ifndef XSUB_TRACK_BASE_LANGUAGE_H_
#define XSUB_TRACK_BASE_LANGUAGE_H_

#include <optional>
#include <string>
#include <string_view>

namespace xsub::track {

// Whether text can stand as a language code in a track: "eng", "de", "pt-BR".
bool IsLanguageCode(std::string_view text);

// The code as BDN XML spells it, three letters of ISO 639-2 ("fra" for "fr", in either case); a
// code of other than two letters is taken as it is. Nothing for two letters ISO 639-1 does not
// know.
std::optional<std::string> BdnLanguageCode(std::string_view code);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BASE_LANGUAGE_H_
