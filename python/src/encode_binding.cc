// xsub.encode: one palette index a byte from numpy, packed and encoded by the C++ face, which
// checks every argument.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <xsub.hpp>

#include "arrays.h"
#include "bindings.h"
#include "failure.h"

namespace py = pybind11;

namespace xsub::python {
namespace {

uint32_t CheckedTime(const py::handle& value, const char* name) {
  const long long ms = WholeNumber(value, name);
  if (ms < 0) throw Failure(std::string(name) + " " + std::to_string(ms) + " is negative");
  if (ms > static_cast<long long>(kMaxTimeMs)) {
    throw Failure(std::string(name) + " " + std::to_string(ms) +
                  " ms is 100 hours or more, which a packet's timestamp cannot hold");
  }
  return static_cast<uint32_t>(ms);
}

// A packet codes its lines in pairs and drops an odd last one, so such rows get a transparent
// one below, as the tool gives them: copied back to back with it, and a warning says so.
struct EvenRows {
  PixelRows rows;
  std::vector<uint8_t> padded;
};

EvenRows PadToEven(const PixelRows& rows) {
  EvenRows even{rows, {}};
  if (rows.height % 2 == 0 || rows.width == 0 || rows.width > 0xFFFF || rows.height >= 0xFFFF) {
    return even;  // nothing to pad, or a size the C++ face refuses as it is
  }
  const std::string warning = "indices of an odd height (" + std::to_string(rows.height) +
                              " rows): a packet codes lines in pairs, so a transparent row "
                              "is added below";
  if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
  even.padded.assign(rows.width * (rows.height + 1), 0);
  for (std::size_t y = 0; y < rows.height; ++y) {
    std::memcpy(even.padded.data() + y * rows.width, rows.first + y * rows.stride, rows.width);
  }
  even.rows.first = even.padded.data();
  even.rows.stride = rows.width;
  even.rows.height = rows.height + 1;
  return even;
}

py::bytes EncodeArray(const py::object& array, const py::object& colorObject,
                      const py::object& startMs, const py::object& endMs, const py::object& left,
                      const py::object& top) {
  const PixelRows given = ReadablePixels(array, "indices", 1);
  const Colors colors(ThreeColors(colorObject, "colors"));
  const Interval interval{CheckedTime(startMs, "start_ms"), CheckedTime(endMs, "end_ms")};
  const int32_t x = CheckedInt32(WholeNumber(left, "left"), "left");
  const int32_t y = CheckedInt32(WholeNumber(top, "top"), "top");
  if (given.width > INT32_MAX || given.height > INT32_MAX) {
    throw Failure("indices of " + std::to_string(given.width) + " x " +
                  std::to_string(given.height) + " pixels are too large for a packet");
  }
  const EvenRows even = PadToEven(given);
  const PixelRows& rows = even.rows;
  const Geometry geometry{x, y, static_cast<int32_t>(rows.width),
                          static_cast<int32_t>(rows.height)};
  std::optional<Result<Packet>> packet;
  {
    const py::gil_scoped_release unlocked;
    const std::size_t needed = rows.height == 0 ? 0 : rows.stride * (rows.height - 1) + rows.width;
    packet.emplace(Encode(Indices{{rows.first, needed}, rows.stride}, geometry, colors, interval));
  }
  if (!*packet) throw Failure(packet->error().message);
  return py::bytes(reinterpret_cast<const char*>((*packet)->data()), (*packet)->size());
}

}  // namespace

void AddEncode(py::module_& module) {
  module.def("encode", &EncodeArray, py::arg("indices"), py::arg("colors"), py::arg("start_ms"),
             py::arg("end_ms"), py::arg("left") = 0, py::arg("top") = 0,
             R"(Encodes a subtitle picture into a packet.

indices: a 2-D numpy array of dtype uint8, one palette index 0 to 3 a pixel (0 shows the
    video through). The fast path reads it in place: rows any distance apart, as in a slice
    of a larger image, each row's pixels next to each other. Any other layout (every other
    column, reversed or transposed rows) is copied first, as numpy's functions do. An odd
    height gets a transparent row below, with a warning, since a packet codes its lines in
    pairs and would drop the last one. The array must not be resized or freed (as
    a.resize(..., refcheck=False) can) while the call runs: it is read without the GIL.
colors: the colours of indices 1, 2 and 3, three (R, G, B) triples of integers 0 to 255.
start_ms, end_ms: when the subtitle is shown, in whole milliseconds (under 100 hours).
left, top: where its top-left pixel sits on the screen (-32768 to 65535).

Returns the packet's bytes. Raises xsub.Error with the library's reason for an index above 3,
a size or position a packet cannot hold, an end before the start, or a top field beyond 65535
bytes, and TypeError for a time or position that is not an integer. The GIL is released while
packing and encoding.)");
}

}  // namespace xsub::python
