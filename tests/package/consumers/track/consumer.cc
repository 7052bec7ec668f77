// A host of the installed track library (static, with libass, pugixml and libpng behind it):
// encodes a track of one opaque 4 x 2 picture and reads the packet back.
#include <cstdio>
#include <xsub/track.hpp>

int main() {
  xsub::track::Track track;
  track.frameWidth = 64;
  track.frameHeight = 32;
  xsub::track::TimedPicture picture;
  picture.startMs = 1000;
  picture.endMs = 2000;
  picture.left = 8;
  picture.top = 4;
  picture.picture = {4, 2, std::vector<uint8_t>(4 * 2 * 4, 0xFF)};
  track.pictures.push_back(picture);
  xsub::track::Report report;
  const xsub::track::EncodedTrack encoded =
      xsub::track::EncodeTrack(track, xsub::track::PictureByPictureReducer(), 1, report);
  if (encoded.pictures.size() != 1) {
    std::printf("the track did not encode\n");
    return 1;
  }
  const xsub::Packet& packet = encoded.pictures[0].packet;
  const xsub::Result<xsub::Header> header = xsub::ParseHeader(packet.bytes());
  if (!header || header->width != 4 || header->left != 8 || !header->interval ||
      header->interval->startMs != 1000) {
    std::printf("the header does not read back\n");
    return 1;
  }
  std::printf("packet of %zu bytes from a track of %zu\n", packet.size(), encoded.pictures.size());
  return 0;
}
