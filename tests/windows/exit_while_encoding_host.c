/* A host that ends its process while other threads are encoding and releasing packets. The
 * system ends those threads wherever they are, perhaps inside the library's heap, before the
 * library's unload handlers run; the process must still end, and with its own exit code. */
#include <windows.h>

#include "xsub.h"

/* Until the process ends: the encoder never fails on these pixels. */
static DWORD WINAPI EncodeForever(void* unused) {
  static const uint8_t pixels[2] = {0x12, 0x30};
  int32_t size = 0;
  uint8_t* packet;
  (void)unused;
  while ((packet = xsub_encode(pixels, 0, 0, 2, 2, 1, 2, 3, 0, 1, &size)) != NULL) freemem(packet);
  return 1;
}

int main(void) {
  static const uint8_t pixels[2] = {0x12, 0x30};
  int32_t size = 0;
  int thread;
  /* Held at exit: the unload release has something to do. */
  if (xsub_encode(pixels, 0, 0, 2, 2, 1, 2, 3, 0, 1, &size) == NULL) return 1;
  for (thread = 0; thread < 4; ++thread) {
    if (CreateThread(NULL, 0, EncodeForever, NULL, 0, NULL) == NULL) return 1;
  }
  Sleep(20);
  ExitProcess(7);
}
