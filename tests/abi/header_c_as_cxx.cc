// The C header alone, compiled as strict C++.
#include "xsub.h"

int main() {
  SubBitmapInfo info{};
  return info.width;
}
