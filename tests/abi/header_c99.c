/* The public header alone, compiled as strict C99. */
#include "xsub.h"

int main(void) {
  SubBitmapInfo info = {0};
  (void)info;
  return 0;
}
