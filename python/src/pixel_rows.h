// The two layouts of 4-bit pixels, converted in loops the compiler turns into vector code: one
// palette index a byte, as numpy holds them, and two a byte with the left pixel in the high
// nibble and all rows back to back, as the library encodes and draws them.
#ifndef XSUB_PYTHON_PIXEL_ROWS_H_
#define XSUB_PYTHON_PIXEL_ROWS_H_

#include <cstddef>
#include <cstdint>

namespace xsub::python {

// Packs height rows of width indices, row y at first + y * stride, into (width * height + 1) / 2
// bytes; an odd count leaves the last byte's low nibble 0. Returns false when a value above 3
// was met: what was packed is then of no use, and the caller lets the library say which pixel
// it was.
bool PackRows(const uint8_t* first, std::size_t stride, std::size_t width, std::size_t height,
              uint8_t* packed);

// Spreads count packed bytes into 2 * count indices.
void UnpackBytes(const uint8_t* packed, std::size_t count, uint8_t* indices);

}  // namespace xsub::python

#endif  // XSUB_PYTHON_PIXEL_ROWS_H_
