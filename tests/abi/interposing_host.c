/* A host that defines its own function named like one of the library's. The library's
 * xsub_encode must still reach its own encoder, not this one. Exit status 0 means it did. */
#include <stdio.h>
#include <string.h>

#include "xsub.h"

static int hostFunctionCalled = 0;

uint8_t* xsub_encode2(const uint8_t* pixels, int32_t left, int32_t top, int32_t width,
                      int32_t height, const uint8_t* colors, uint32_t startMs, uint32_t endMs,
                      int32_t* packetSize) {
  (void)pixels, (void)left, (void)top, (void)width, (void)height, (void)colors;
  (void)startMs, (void)endMs;
  hostFunctionCalled = 1;
  *packetSize = -1;
  return NULL;
}

int main(void) {
  static const uint8_t pixels[4] = {0x01, 0x23, 0x32, 0x10};
  static const uint8_t expected[30] = {0x04, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x04, 0x00,
                                       0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0x11, 0x22, 0x33,
                                       0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x45, 0x67, 0x76, 0x54};
  int32_t size = 0;
  uint8_t* packet = xsub_encode(pixels, 1, 2, 4, 2, 0x11, 0x22, 0x33, 0, 1000, &size);
  if (hostFunctionCalled || packet == NULL || size != 57 ||
      memcmp(packet, "[00:00:00.000-00:00:01.000]", 27) != 0 ||
      memcmp(packet + 27, expected, sizeof expected) != 0) {
    fprintf(stderr, "xsub_encode reached the host's xsub_encode2 (called %d, size %d)\n",
            hostFunctionCalled, (int)size);
    return 1;
  }
  freemem(packet);
  return 0;
}
