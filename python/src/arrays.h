// Checked views of the numpy arrays callers hand in. Nothing is converted: an array of another
// dtype or shape is refused with a sentence saying what was expected, so that no call reads or
// writes outside what the caller owns. An array read in a layout it cannot be read in place
// (stepped columns, reversed or transposed rows) is copied, as numpy's own functions do.
#ifndef XSUB_PYTHON_ARRAYS_H_
#define XSUB_PYTHON_ARRAYS_H_

#include <pybind11/numpy.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace xsub::python {

// Rows of pixels: row y starts at first + y * stride, and a pixel's bytes are next to each other
// (channels of them, one byte each).
struct PixelRows {
  const uint8_t* first = nullptr;
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t stride = 0;  // bytes, at least width * channels
  pybind11::object copy;   // the C-ordered copy first points into, when one was made
};

// A 2-D uint8 array (channels 1) or a (h, w, channels) one, read in place when its rows lie any
// positive distance apart (as slices of a larger image do) and each row's bytes are contiguous;
// any other layout is read from a C-ordered copy. Call with the GIL held.
PixelRows ReadablePixels(const pybind11::object& array, const char* name, std::size_t channels);

// A 2-D uint8 array that is C-contiguous and writable, as GetSubBitmap's target must be.
struct WritableBytes {
  uint8_t* first = nullptr;
  std::size_t columns = 0;
  std::size_t rows = 0;
};
WritableBytes WritableByteGrid(const pybind11::object& array, const char* name);

// A palette index's visibility, from any sequence of four truth values.
std::array<bool, 4> ShownIndices(const pybind11::object& shown);

// Three colours (R, G, B) from any sequence of three sequences of three integers 0 to 255.
std::array<std::array<uint8_t, 3>, 3> ThreeColors(const pybind11::object& colors, const char* name);

}  // namespace xsub::python

#endif  // XSUB_PYTHON_ARRAYS_H_
