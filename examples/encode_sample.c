/* A tiny host: encodes a bundled 4-bit subtitle bitmap and prints what the packet says. */
#include <stdio.h>
#include <string.h>

#include "xsub.h"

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

static unsigned ReadLe16(const uint8_t* at) { return (unsigned)at[0] | ((unsigned)at[1] << 8); }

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
  printf("packet size       %d bytes\n", (int)size);
  printf("timestamp         %.27s\n", (const char*)packet);
  printf("width x height    %u x %u\n", ReadLe16(packet + 27), ReadLe16(packet + 29));
  printf("left, top         %u, %u\n", ReadLe16(packet + 31), ReadLe16(packet + 33));
  printf("right, bottom     %u, %u\n", ReadLe16(packet + 35), ReadLe16(packet + 37));
  printf("bottomFieldOffset %u\n", ReadLe16(packet + 39));
  printf("palette          ");
  for (int i = 41; i < 53; ++i) printf(" %02X", packet[i]);
  printf("\ncoded fields     ");
  for (int i = 53; i < size; ++i) printf(" %02X", packet[i]);
  printf("\n");
  freemem(packet); /* packets go back to the library's heap, never to free() */
  return 0;
}
