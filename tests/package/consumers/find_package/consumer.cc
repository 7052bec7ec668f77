// A host found through find_package, using the C++ face: encodes the 4 x 2 bitmap 1 1 2 3 /
// 0 0 0 0, reads the packet's header back and checks its fields.
#include <cstdio>
#include <xsub.hpp>

int main() {
  const uint8_t pixels[4] = {0x11, 0x23, 0x00, 0x00};
  const std::array<xsub::Color, 3> colors = {{{0x11, 0x22, 0x33}, {0, 0, 0}, {0xFF, 0, 0}}};
  const xsub::Result<xsub::Packet> packet =
      xsub::Encode(pixels, {10, 20, 4, 2}, colors, {3723004, 3725500});
  if (!packet) {
    std::printf("encode failed: %s\n", packet.error().message.c_str());
    return 1;
  }
  const xsub::Result<xsub::Header> header = xsub::ParseHeader(packet->bytes());
  if (!header || !header->WellFormed() || header->bottomFieldOffset != 2 || !header->interval ||
      header->interval->endMs != 3725500) {
    std::printf("the header does not read back\n");
    return 1;
  }
  std::printf("packet of %zu bytes, header %.*s\n", packet->size(),
              static_cast<int>(header->TimestampText().size()), header->TimestampText().data());
  return 0;
}
