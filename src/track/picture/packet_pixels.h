// Pictures to the packed 4-bit pixels the encoder takes, and packets back to one index a pixel.
#ifndef XSUB_TRACK_PICTURE_PACKET_PIXELS_H_
#define XSUB_TRACK_PICTURE_PACKET_PIXELS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {

// A packet holds its lines in two fields, top and bottom, and an odd last line would belong to
// neither; a transparent line below keeps every line of the picture.
RgbaPicture PadToEvenHeight(const RgbaPicture& picture);

// Two pixels a byte, the left one in the high nibble, lines back to back. Requires indices of
// 0 to 3 and an even pixel count.
std::vector<uint8_t> PackIndices(const IndexedPicture& picture);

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
