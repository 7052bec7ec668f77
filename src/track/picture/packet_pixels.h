// Pictures padded to the even height a packet holds, packets back to one index a pixel, and
// indices painted as RGBA.
#ifndef XSUB_TRACK_PICTURE_PACKET_PIXELS_H_
#define XSUB_TRACK_PICTURE_PACKET_PIXELS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {

// picture with a transparent line below when its height is odd (see xsub::PadToEvenHeight).
void PadToEvenHeight(RgbaPicture& picture);

// picture with a transparent row above it (its RGBA, where it holds any, and its palette
// indices).
void AddTransparentRowAbove(RgbaPicture& picture);

// An exactly indexed picture as RGBA: index 0 transparent, the others opaque in their colours.
RgbaPicture PaintIndexed(const IndexedPicture& indexed);

struct DecodedPacket {
  Header header;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;  // one a pixel
};

// Throws TrackError naming place when the packet cannot be read or drawn.
DecodedPacket DecodePacket(std::span<const uint8_t> packet, const Place& place);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PICTURE_PACKET_PIXELS_H_
