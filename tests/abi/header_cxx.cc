// The C++ face alone, compiled as strict C++20: it brings in everything it needs.
#include "xsub.hpp"

int main() {
  const xsub::Result<xsub::Header> header = xsub::ParseHeader({});
  return header.ok() ? 1 : 0;
}
