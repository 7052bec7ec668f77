/* A C host found through find_package that reads the packet with xsub_packet.h: encodes the
 * 4 x 2 bitmap 1 1 2 3 / 0 0 0 0, reads its header back and draws it through the helper's
 * SubBitmapInfo, with no byte offset of its own. */
#include <stdio.h>
#include <xsub_packet.h>

int main(void) {
  const uint8_t pixels[4] = {0x11, 0x23, 0x00, 0x00};
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  int32_t size = 0;
  uint8_t* packet = xsub_encode2(pixels, 10, 20, 4, 2, colors, 3723004, 3725500, &size);
  if (packet == NULL) return 1;
  XsubHeader header;
  SubBitmapInfo info;
  uint8_t bitmap[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  int ok = xsub_read_header(packet, (size_t)size, &header) == XSUB_PACKET_OK && header.width == 4 &&
           header.height == 2 && header.bottomFieldOffset == 2 &&
           xsub_prepare_draw(packet, (size_t)size, &info) == XSUB_PACKET_OK;
  if (ok) {
    info.bitmap = bitmap;
    info.bitmapWidth = 4;
    info.bitmapHeight = 2;
    GetSubBitmap(&info);
    ok = bitmap[0] == 0x11 && bitmap[1] == 0x23 && bitmap[2] == 0x00 && bitmap[3] == 0x00;
  }
  printf("packet of %d bytes, %.27s, drawn %s (library %d.%d.%d)\n", (int)size, header.timestamp,
         ok ? "as expected" : "WRONG", XSUB_VERSION_MAJOR, XSUB_VERSION_MINOR, XSUB_VERSION_PATCH);
  freemem(packet);
  return ok ? 0 : 1;
}
