#include "track/picture/packet_pixels.h"

#include <cassert>

namespace xsub::track {

RgbaPicture PadToEvenHeight(const RgbaPicture& picture) {
  RgbaPicture padded = picture;
  if (padded.height % 2 != 0) {
    ++padded.height;
    padded.rgba.resize(padded.rgba.size() + static_cast<std::size_t>(padded.width) * 4, 0);
  }
  return padded;
}

std::vector<uint8_t> PackIndices(const IndexedPicture& picture) {
  assert(picture.indices.size() % 2 == 0);
  std::vector<uint8_t> packed(picture.indices.size() / 2);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    packed[i] = static_cast<uint8_t>((picture.indices[2 * i] << 4) | picture.indices[2 * i + 1]);
  }
  return packed;
}

DecodedPacket DecodePacket(std::span<const uint8_t> packet, const Place& place) {
  Result<Header> header = ParseHeader(packet);
  if (!header)
    throw TrackError({place, "not a packet that can be drawn: " + header.error().message});
  DecodedPacket decoded;
  decoded.width = header->width;
  decoded.height = header->height;
  // The drawing target keeps whole bytes a row, so an odd width is drawn one column wider.
  const int32_t rowPixels = decoded.width + decoded.width % 2;
  std::vector<uint8_t> bitmap(static_cast<std::size_t>(rowPixels / 2) *
                              static_cast<std::size_t>(decoded.height));
  const Result<int32_t> drawn =
      Draw(*header, packet, Bitmap{bitmap, rowPixels, decoded.height}, Placement{0, 0});
  if (!drawn) throw TrackError({place, "cannot draw the packet: " + drawn.error().message});
  decoded.indices.resize(static_cast<std::size_t>(decoded.width) *
                         static_cast<std::size_t>(decoded.height));
  for (int32_t y = 0; y < decoded.height; ++y) {
    for (int32_t x = 0; x < decoded.width; ++x) {
      const uint8_t byte =
          bitmap[static_cast<std::size_t>(y) * static_cast<std::size_t>(rowPixels / 2) +
                 static_cast<std::size_t>(x / 2)];
      decoded.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded.width) +
                      static_cast<std::size_t>(x)] =
          static_cast<uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
    }
  }
  decoded.header = std::move(*header);
  return decoded;
}

}  // namespace xsub::track
