/* A tiny host: encodes a bundled 4-bit subtitle bitmap, prints what the packet says, then draws
 * the packet back into a bitmap and checks that every pixel came back. */
#include <stdio.h>
#include <string.h>

#include "xsub_packet.h"

/* '.' transparent (0), '#' text fill (1), 'o' outline (2), '+' shadow (3). */
static const char* const kSample[] = {
    "..oooooo....oooooo...oo......oo..", ".oo####oo..oo####oo..o#o....o#o..",
    ".o#o..o#o..o#o.......o#o....o#o..", ".o#oooo#o..oo####oo..o#o....o#o..",
    ".o######o.......o#o..o#o....o#o..", ".o#o..o#o..oo####oo..oo#oooo#oo..",
    ".oo+..oo+...oooooo+...oo####oo+..", "..+++..+++...+++++++...+++++++...",
};
enum { kWidth = 33, kHeight = 8 };

static int PixelValue(char c) {
  switch (c) {
    case '#':
      return 1;
    case 'o':
      return 2;
    case '+':
      return 3;
    default:
      return 0;
  }
}

int main(void) {
  /* Lines back to back, two pixels a byte, left pixel in the high nibble. */
  uint8_t pixels[(kWidth * kHeight + 1) / 2];
  memset(pixels, 0, sizeof pixels);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const int value = PixelValue(kSample[i / kWidth][i % kWidth]);
    pixels[i / 2] |= (uint8_t)(i % 2 == 0 ? value << 4 : value);
  }
  const uint8_t colors[9] = {0xFF, 0xFF, 0xFF, 0x20, 0x20, 0x20, 0x80, 0x80, 0x80};
  int32_t size = 0;
  uint8_t* packet = xsub_encode2(pixels, 640, 400, kWidth, kHeight, colors, 62003, 65500, &size);
  if (packet == NULL) {
    fprintf(stderr, "encode_sample: the encoder returned no packet\n");
    return 1;
  }
  /* Read it back as a host reads a packet from a file: through xsub_packet.h, which looks at no
   * byte past the size it is given and names every offset. */
  XsubHeader header;
  if (xsub_read_header(packet, (size_t)size, &header) != XSUB_PACKET_OK) {
    fprintf(stderr, "encode_sample: the packet's header does not read back\n");
    freemem(packet);
    return 1;
  }
  printf("packet size       %d bytes\n", (int)size);
  printf("timestamp         %.27s\n", header.timestamp);
  printf("width x height    %u x %u\n", header.width, header.height);
  printf("left, top         %u, %u\n", header.left, header.top);
  printf("right, bottom     %u, %u\n", header.right, header.bottom);
  printf("bottomFieldOffset %u\n", header.bottomFieldOffset);
  printf("palette          ");
  for (int entry = 0; entry < XSUB_PALETTE_ENTRY_COUNT; ++entry) {
    for (int byte = 0; byte < XSUB_PALETTE_ENTRY_SIZE; ++byte) {
      printf(" %02X", header.palette[entry][byte]);
    }
  }
  printf("\ncoded fields     ");
  for (int i = XSUB_HEADER_SIZE; i < size; ++i) printf(" %02X", packet[i]);
  printf("\n");

  /* Draw it back: the fields' offsets and the size come from the packet's bytes, and rows of the
   * target bitmap are whole bytes, so an odd width gets one pixel more. */
  enum { kRowBytes = (kWidth + 1) / 2 };
  uint8_t bitmap[kRowBytes * kHeight];
  SubBitmapInfo info;
  xsub_prepare_draw(packet, (size_t)size, &info); /* shows all four indices */
  info.bitmap = bitmap;
  info.bitmapWidth = 2 * kRowBytes;
  info.bitmapHeight = kHeight;
  GetSubBitmap(&info);
  freemem(packet); /* packets go back to the library's heap, never to free() */

  int mismatches = 0;
  printf("decoded:\n");
  for (int y = 0; y < kHeight; ++y) {
    printf("  ");
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t byte = bitmap[y * kRowBytes + x / 2];
      const int value = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
      mismatches += value != PixelValue(kSample[y][x]);
      putchar(".#o+"[value & 3]);
    }
    printf("\n");
  }
  if (mismatches != 0) {
    printf("decoded pixels: %d of %d differ\n", mismatches, kWidth * kHeight);
    return 1;
  }
  printf("decoded pixels: all %d match the original\n", kWidth * kHeight);
  return 0;
}
