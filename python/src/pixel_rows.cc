#include "pixel_rows.h"

namespace xsub::python {

bool PackEvenRows(const uint8_t* first, std::size_t stride, std::size_t width, std::size_t height,
                  uint8_t* packed) {
  const std::size_t half = width / 2;
  uint8_t seen = 0;
  for (std::size_t y = 0; y < height; ++y) {
    const uint8_t* const row = first + y * stride;
    uint8_t* const out = packed + y * half;
    for (std::size_t x = 0; x < half; ++x) {
      const uint8_t left = row[2 * x];
      const uint8_t right = row[2 * x + 1];
      seen = static_cast<uint8_t>(seen | left | right);
      out[x] = static_cast<uint8_t>((left << 4) | right);
    }
  }
  return seen <= 3;
}

void UnpackBytes(const uint8_t* packed, std::size_t count, uint8_t* indices) {
  for (std::size_t i = 0; i < count; ++i) {
    indices[2 * i] = static_cast<uint8_t>(packed[i] >> 4);
    indices[2 * i + 1] = static_cast<uint8_t>(packed[i] & 0x0F);
  }
}

}  // namespace xsub::python
