// A subpicture unit's indices in its colours: an exactly indexed picture when each index used is
// either transparent or opaque and the opaque ones hold at most three colours, so that a packet
// keeps every pixel; the indices and inks for the reducer otherwise (anti-aliased edges at
// partial contrast).
#ifndef XSUB_TRACK_VOBSUB_VOBSUB_PICTURE_H_
#define XSUB_TRACK_VOBSUB_VOBSUB_PICTURE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "track/stream/disc_stream.h"
#include "xsub/track.hpp"

namespace xsub::track {

// The colour and contrast (0 to 15) of each of the unit's four indices.
struct VobSubInks {
  std::array<Color, 4> colors{};
  std::array<uint8_t, 4> alpha{};
};

// The picture of a unit: exact, or its indices alone with the inks as their palette.
DecodedDiscPicture VobSubPicture(int32_t width, int32_t height, std::vector<uint8_t>&& indices,
                                 const VobSubInks& inks);

// A picture of indices alone drawn as RGBA too, each pixel its ink's colour and contrast.
void DrawVobSubRgba(RgbaPicture& picture);

}  // namespace xsub::track

#endif  // XSUB_TRACK_VOBSUB_VOBSUB_PICTURE_H_
