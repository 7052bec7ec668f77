#include "pixel_rows.h"

namespace xsub::python {
namespace {

// count / 2 pairs of indices into bytes, and an odd last index into the high nibble of one
// more; returns every value seen ORed together.
uint8_t PackPairs(const uint8_t* in, std::size_t count, uint8_t* out) {
  uint8_t seen = 0;
  const std::size_t pairs = count / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    const uint8_t left = in[2 * i];
    const uint8_t right = in[2 * i + 1];
    seen = static_cast<uint8_t>(seen | left | right);
    out[i] = static_cast<uint8_t>((left << 4) | right);
  }
  if (count % 2 != 0) {
    seen = static_cast<uint8_t>(seen | in[count - 1]);
    out[pairs] = static_cast<uint8_t>(in[count - 1] << 4);
  }
  return seen;
}

}  // namespace

bool PackRows(const uint8_t* first, std::size_t stride, std::size_t width, std::size_t height,
              uint8_t* packed) {
  if (width == 0 || height == 0) return true;
  if (stride == width) return PackPairs(first, width * height, packed) <= 3;
  uint8_t seen = 0;
  if (width % 2 == 0) {
    for (std::size_t y = 0; y < height; ++y) {
      seen =
          static_cast<uint8_t>(seen | PackPairs(first + y * stride, width, packed + y * width / 2));
    }
    return seen <= 3;
  }
  // An odd width: the last pixel of an even row and the first of the next share a byte.
  for (std::size_t y = 0; y < height; y += 2) {
    const uint8_t* const row = first + y * stride;
    uint8_t* const out = packed + y * width / 2;
    seen = static_cast<uint8_t>(seen | PackPairs(row, width - 1, out));
    if (y + 1 == height) {
      seen = static_cast<uint8_t>(seen | PackPairs(row + width - 1, 1, out + width / 2));
      break;
    }
    const uint8_t* const next = row + stride;
    seen = static_cast<uint8_t>(seen | row[width - 1] | next[0]);
    out[width / 2] = static_cast<uint8_t>((row[width - 1] << 4) | next[0]);
    seen = static_cast<uint8_t>(seen | PackPairs(next + 1, width - 1, out + width / 2 + 1));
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
