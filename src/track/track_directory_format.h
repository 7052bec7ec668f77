// track.json: the frame size, and for each packet its file, its times in milliseconds and as
// text, its position and size, its byte count and its palette.
#ifndef XSUB_TRACK_TRACK_DIRECTORY_FORMAT_H_
#define XSUB_TRACK_TRACK_DIRECTORY_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "xsub/track.hpp"

namespace xsub::track {

// "hh:mm:ss.mmm", as in a packet's header.
std::string TimeText(uint32_t ms);

std::string ManifestJson(const Manifest& manifest);

// Throws TrackError naming file (and the line) when text is not a manifest.
Manifest ParseManifest(std::string_view text, const std::string& file);

}  // namespace xsub::track

#endif  // XSUB_TRACK_TRACK_DIRECTORY_FORMAT_H_
