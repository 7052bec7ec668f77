// A host found through find_package: encodes a 4 x 2 bitmap and checks the packet's size.
#include <xsub.h>

#include <cstdio>

int main() {
  const uint8_t pixels[4] = {0x11, 0x23, 0x00, 0x00};
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  int32_t size = 0;
  uint8_t* packet = xsub_encode2(pixels, 10, 20, 4, 2, colors, 3723004, 3725500, &size);
  if (packet == nullptr) return 1;
  // 53 header bytes, top field 96 70, bottom field 10
  const bool fieldsRight = packet[53] == 0x96 && packet[54] == 0x70 && packet[55] == 0x10;
  std::printf("packet of %d bytes, fields %s\n", static_cast<int>(size),
              fieldsRight ? "as expected" : "WRONG");
  freemem(packet);
  return fieldsRight ? 0 : 1;
}
