// xsub.encode: one palette index a byte from numpy, packed here in vector code and encoded by
// the C++ face, which checks every argument.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <xsub.hpp>

#include "arrays.h"
#include "bindings.h"
#include "failure.h"
#include "pixel_rows.h"

namespace py = pybind11;

namespace xsub::python {
namespace {

// What a packet's 16-bit geometry holds; larger sizes go to the C++ face, which refuses them.
constexpr std::size_t kLargestSide = 0xFFFF;

uint32_t CheckedTime(long long ms, const char* name) {
  if (ms < 0) throw Failure(std::string(name) + " " + std::to_string(ms) + " is negative");
  if (ms > static_cast<long long>(kMaxTimeMs)) {
    throw Failure(std::string(name) + " " + std::to_string(ms) +
                  " ms is 100 hours or more, which a packet's timestamp cannot hold");
  }
  return static_cast<uint32_t>(ms);
}

// Packs in one pass; the C++ face's own packing, which names a value above 3, takes every
// refusal.
Result<Packet> EncodeRows(const PixelRows& rows, const Geometry& geometry, const Colors& colors,
                          const Interval& interval) {
  const std::size_t needed = rows.height == 0 ? 0 : rows.stride * (rows.height - 1) + rows.width;
  const Indices indices{{rows.first, needed}, rows.stride};
  if (rows.width > kLargestSide || rows.height > kLargestSide) {
    return Encode(indices, geometry, colors, interval);
  }
  const std::size_t packedSize = (rows.width * rows.height + 1) / 2;
  const std::unique_ptr<uint8_t[]> packed(new uint8_t[packedSize == 0 ? 1 : packedSize]);
  if (!PackRows(rows.first, rows.stride, rows.width, rows.height, packed.get())) {
    return Encode(indices, geometry, colors, interval);
  }
  return Encode(std::span<const uint8_t>(packed.get(), packedSize), geometry, colors, interval);
}

py::bytes EncodeArray(const py::object& array, const py::object& colorObject, long long startMs,
                      long long endMs, long long left, long long top) {
  const PixelRows rows = ReadablePixels(array, "indices", 1);
  const Colors colors(ThreeColors(colorObject, "colors"));
  const Interval interval{CheckedTime(startMs, "start_ms"), CheckedTime(endMs, "end_ms")};
  if (rows.width > INT32_MAX || rows.height > INT32_MAX) {
    throw Failure("indices of " + std::to_string(rows.width) + " x " + std::to_string(rows.height) +
                  " pixels are too large for a packet");
  }
  const Geometry geometry{CheckedInt32(left, "left"), CheckedInt32(top, "top"),
                          static_cast<int32_t>(rows.width), static_cast<int32_t>(rows.height)};
  std::optional<Result<Packet>> packet;
  {
    const py::gil_scoped_release unlocked;
    packet.emplace(EncodeRows(rows, geometry, colors, interval));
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
    video through). Rows may lie any distance apart, as in a slice of a larger image; the
    pixels of a row must be next to each other. Nothing is copied but the packing itself.
colors: the colours of indices 1, 2 and 3, three (R, G, B) triples of integers 0 to 255.
start_ms, end_ms: when the subtitle is shown, in milliseconds (under 100 hours).
left, top: where its top-left pixel sits on the screen (-32768 to 65535).

Returns the packet's bytes. Raises xsub.Error with the library's reason for an index above 3,
a size or position a packet cannot hold, an end before the start, or a top field beyond 65535
bytes. The GIL is released while packing and encoding.)");
}

}  // namespace xsub::python
