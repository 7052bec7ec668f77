// A C++ host that sets no language standard, found through find_package and linked to
// xsub::cxx: encodes the 4 x 2 bitmap 1 1 2 3 / 0 0 0 0 from one palette index a byte, with its
// colours written as three, and decodes the packet back into an image of its own size.
#include <cstdio>
#include <xsub.hpp>

int main() {
  const uint8_t indices[8] = {1, 1, 2, 3, 0, 0, 0, 0};
  const xsub::Result<xsub::Packet> packet =
      xsub::Encode(xsub::Indices{indices}, {10, 20, 4, 2},
                   {{0x11, 0x22, 0x33}, {0, 0, 0}, {0xFF, 0, 0}}, {3723004, 3725500});
  if (!packet) {
    std::printf("encode failed: %s\n", packet.error().message.c_str());
    return 1;
  }
  const xsub::Result<xsub::IndexImage> image = xsub::Decode(*packet);
  if (!image || image->width != 4 || image->height != 2 || image->indices.size() != 8) {
    std::printf("the packet does not decode to a 4 x 2 image\n");
    return 1;
  }
  for (int i = 0; i < 8; ++i) {
    if (image->indices[static_cast<std::size_t>(i)] != indices[i]) {
      std::printf("pixel %d decodes to %u, not %u\n", i,
                  image->indices[static_cast<std::size_t>(i)], indices[i]);
      return 1;
    }
  }
  std::printf("packet of %zu bytes, decoded back pixel for pixel (C++ %ld)\n", packet->size(),
              static_cast<long>(__cplusplus));
  return 0;
}
