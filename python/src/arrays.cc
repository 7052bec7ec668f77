#include "arrays.h"

#include <optional>
#include <string>
#include <utility>

#include "failure.h"

namespace py = pybind11;

namespace xsub::python {
namespace {

std::string ShapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(array.shape(i));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

py::array RequireBytes(const py::object& object, const char* name) {
  if (!py::isinstance<py::array>(object)) {
    throw Failure(std::string(name) + " must be a numpy array of dtype uint8, not " +
                  std::string(py::str(object.get_type().attr("__name__"))));
  }
  const auto array = py::reinterpret_borrow<py::array>(object);
  const py::dtype type = array.dtype();
  if (type.kind() != 'u' || type.itemsize() != 1) {
    throw Failure(std::string(name) + " must be a numpy array of dtype uint8, not " +
                  std::string(py::str(type.attr("name"))));
  }
  return array;
}

// Rows in place: row y at first + y * stride, or no rows when the layout is not of that kind.
std::optional<PixelRows> RowsInPlace(const py::array& array, std::size_t channels) {
  const bool planar = channels == 1;
  PixelRows rows;
  rows.first = static_cast<const uint8_t*>(array.data());
  rows.height = static_cast<std::size_t>(array.shape(0));
  rows.width = static_cast<std::size_t>(array.shape(1));
  const std::size_t rowBytes = rows.width * channels;
  // numpy gives an empty array any strides, 0 among them.
  if (rowBytes == 0 || rows.height == 0) {
    rows.stride = rowBytes;
    return rows;
  }
  const bool contiguousPixels =
      rows.width < 2 || array.strides(1) == static_cast<py::ssize_t>(channels);
  const bool contiguousChannels = planar || array.strides(2) == 1;
  if (!contiguousPixels || !contiguousChannels) return std::nullopt;
  if (rows.height < 2) {
    rows.stride = rowBytes;
  } else if (array.strides(0) < static_cast<py::ssize_t>(rowBytes)) {
    return std::nullopt;  // reversed, transposed or overlapping rows
  } else {
    rows.stride = static_cast<std::size_t>(array.strides(0));
  }
  return rows;
}

}  // namespace

PixelRows ReadablePixels(const py::object& object, const char* name, std::size_t channels) {
  const py::array array = RequireBytes(object, name);
  const bool planar = channels == 1;
  const py::ssize_t dimensions = planar ? 2 : 3;
  if (array.ndim() != dimensions ||
      (!planar && array.shape(2) != static_cast<py::ssize_t>(channels))) {
    throw Failure(
        std::string(name) + " must have the shape " +
        (planar ? "(height, width)" : "(height, width, " + std::to_string(channels) + ")") +
        ", not " + ShapeText(array));
  }
  if (std::optional<PixelRows> rows = RowsInPlace(array, channels)) return std::move(*rows);
  // ndarray.copy() is C-ordered whatever the layout it copies.
  const auto copy = py::reinterpret_steal<py::array>(array.attr("copy")().release());
  PixelRows rows = *RowsInPlace(copy, channels);
  rows.copy = copy;
  return rows;
}

WritableBytes WritableByteGrid(const py::object& object, const char* name) {
  const py::array array = RequireBytes(object, name);
  if (array.ndim() != 2) {
    throw Failure(std::string(name) + " must have the shape (height, width / 2), not " +
                  ShapeText(array));
  }
  if (!array.writeable()) throw Failure(std::string(name) + " is read-only");
  if ((array.flags() & py::array::c_style) == 0) {
    throw Failure(std::string(name) + " must be C-contiguous: its rows back to back");
  }
  return {static_cast<uint8_t*>(const_cast<void*>(array.data())),
          static_cast<std::size_t>(array.shape(1)), static_cast<std::size_t>(array.shape(0))};
}

std::array<bool, 4> ShownIndices(const py::object& shown) {
  if (!PySequence_Check(shown.ptr()) || PyUnicode_Check(shown.ptr()) || py::len(shown) != 4) {
    throw Failure("shown must be four truth values, one for each palette index 0 to 3");
  }
  std::array<bool, 4> result{};
  const py::sequence values = py::reinterpret_borrow<py::sequence>(shown);
  for (std::size_t i = 0; i < 4; ++i) result[i] = py::bool_(values[i]);
  return result;
}

std::array<std::array<uint8_t, 3>, 3> ThreeColors(const py::object& colors, const char* name) {
  const std::string expected = std::string(name) +
                               " must be three colours (R, G, B), each channel an integer 0 "
                               "to 255";
  if (!PySequence_Check(colors.ptr()) || PyUnicode_Check(colors.ptr()) || py::len(colors) != 3) {
    throw Failure(expected);
  }
  std::array<std::array<uint8_t, 3>, 3> result{};
  const py::sequence entries = py::reinterpret_borrow<py::sequence>(colors);
  for (std::size_t entry = 0; entry < 3; ++entry) {
    const py::object color = entries[entry];
    if (!PySequence_Check(color.ptr()) || PyUnicode_Check(color.ptr()) || py::len(color) != 3) {
      throw Failure(expected);
    }
    const py::sequence channels = py::reinterpret_borrow<py::sequence>(color);
    for (std::size_t channel = 0; channel < 3; ++channel) {
      const py::object value = channels[channel];
      if (!PyIndex_Check(value.ptr()) || PyBool_Check(value.ptr())) throw Failure(expected);
      int overflow = 0;
      long long number = PyLong_AsLongLongAndOverflow(py::int_(value).ptr(), &overflow);
      if (overflow != 0) number = -1;
      if (number < 0 || number > 255) {
        throw Failure(std::string(name) + ": channel " + std::string(py::repr(value)) +
                      " is outside 0 to 255");
      }
      result[entry][channel] = static_cast<uint8_t>(number);
    }
  }
  return result;
}

}  // namespace xsub::python
