// What the track library adds to the PNG unit (src/png), which reads and writes every PNG: a
// read image as straight RGBA whatever the file stores, a picture's 65535 on a side, and every
// failure a TrackError at the caller's place.
#ifndef XSUB_TRACK_PICTURE_PNG_AT_PLACE_H_
#define XSUB_TRACK_PICTURE_PNG_AT_PLACE_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {

using Rgba = std::array<uint8_t, 4>;

// Throws TrackError naming place when bytes are not a PNG libpng can read, when a pixel's
// palette index is past the end of the palette, or when the image holds more than maxPixels
// pixels or more than a picture's 65535 on a side.
RgbaPicture ReadRgbaPng(std::span<const uint8_t> bytes, const Place& place, uint64_t maxPixels);

// png::EncodePalettedPng of width x height indices into palette (at most 256 entries), with its
// failure told at place.
std::vector<uint8_t> WritePalettedPng(int32_t width, int32_t height,
                                      std::span<const uint8_t> indices,
                                      std::span<const Rgba> palette, const Place& place);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PICTURE_PNG_AT_PLACE_H_
