/* A host that releases a packet from an exit handler that runs after the library's heap has been
 * released at exit. The release must find nothing and return: no crash, no double release. */
#include <stdio.h>
#include <stdlib.h>

#include "xsub.h"

static uint8_t* heldPacket = NULL;

static void ReleaseAtExit(void) {
  freemem(heldPacket);
  freemem(heldPacket); /* and a second time, for good measure */
  puts("late release returned");
}

int main(void) {
  /* Registered before the library's heap exists, so it runs after the heap's own release. */
  if (atexit(ReleaseAtExit) != 0) return 2;
  static const uint8_t pixels[2] = {0x12, 0x30};
  int32_t size = 0;
  heldPacket = xsub_encode(pixels, 0, 0, 2, 2, 1, 2, 3, 0, 1, &size);
  return heldPacket != NULL && size == 55 ? 0 : 1;
}
