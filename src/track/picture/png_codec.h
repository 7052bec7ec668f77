// PNGs as the track library reads and writes them: the shared PNG code, with a decoded image
// as straight RGBA and every failure a TrackError at the caller's place.
#ifndef XSUB_TRACK_PICTURE_PNG_CODEC_H_
#define XSUB_TRACK_PICTURE_PNG_CODEC_H_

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
RgbaPicture DecodePng(std::span<const uint8_t> bytes, const Place& place, uint64_t maxPixels);

// A paletted PNG of width x height indices into palette (at most 256 entries).
std::vector<uint8_t> EncodePalettedPng(int32_t width, int32_t height,
                                       std::span<const uint8_t> indices,
                                       std::span<const Rgba> palette, const Place& place);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PICTURE_PNG_CODEC_H_
