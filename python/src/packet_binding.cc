// xsub.Packet: a packet's bytes, copied once and read by the C++ face's header reader, drawn by
// GetSubBitmap into numpy arrays.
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

std::vector<uint8_t> BufferBytes(const py::object& data) {
  Py_buffer view;
  if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) {
    PyErr_Clear();
    throw py::type_error("a packet is read from bytes, a bytearray or another contiguous buffer");
  }
  const auto* first = static_cast<const uint8_t*>(view.buf);
  std::vector<uint8_t> bytes(first, first + view.len);
  PyBuffer_Release(&view);
  return bytes;
}

// The header's fields come from xsub_read_header, which only locates the fields; the C++ face's
// full reading, which scans every code word for problems, waits until the timestamp or the
// problems are asked for, so that a packet drawn at once is read once.
class PacketObject {
 public:
  explicit PacketObject(const py::object& data) : bytes_(BufferBytes(data)) {
    if (xsub_read_header(bytes_.data(), bytes_.size(), &stored_) != XSUB_PACKET_OK) {
      // Refused before any scan, in the C++ face's words.
      throw Failure("not a packet: " + ParseHeader(bytes_).error().message);
    }
  }

  const XsubHeader& stored() const { return stored_; }
  // Called with the GIL held, which it keeps while it reads: another thread that asked at the
  // same time would otherwise read too and replace the Header under the first one's feet.
  const Header& header() const {
    if (!header_) header_.emplace(std::move(*ParseHeader(bytes_)));
    return *header_;
  }
  py::bytes data() const {
    return py::bytes(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  }

  py::array_t<uint8_t> Indices(const py::object& shown) const {
    const Shown visible = ShownIndices(shown);
    const std::size_t width = stored_.width;
    const std::size_t height = stored_.height;
    if (width * height > kDefaultMaxDecodePixels) {
      // The C++ face refuses it before drawing anything, in its own words.
      throw Failure(Decode(bytes_, visible).error().message);
    }
    py::array_t<uint8_t> image({height, width});
    const std::span<uint8_t> out(image.mutable_data(), width * height);
    const py::gil_scoped_release unlocked;
    const Result<int32_t> drawn = DecodeInto(bytes_, visible, out);
    if (!drawn) throw Failure(drawn.error().message);  // cannot fail: the fields were located
    return image;
  }

  py::array_t<uint8_t> Rgba(const py::object& shown) const {
    const py::array_t<uint8_t> indices = Indices(shown);
    const std::size_t pixels = static_cast<std::size_t>(indices.size());
    py::array_t<uint8_t> image({static_cast<std::size_t>(stored_.height),
                                static_cast<std::size_t>(stored_.width), std::size_t{4}});
    const uint8_t* const in = indices.data();
    uint8_t* const out = image.mutable_data();
    std::array<std::array<uint8_t, 4>, 4> look{};  // index 0 stays transparent black
    for (std::size_t i = 1; i < 4; ++i) {
      look[i] = {stored_.palette[i][0], stored_.palette[i][1], stored_.palette[i][2], 255};
    }
    const py::gil_scoped_release unlocked;
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out + 4 * i, look[in[i] & 3].data(), 4);
    return image;
  }

  int32_t DrawInto(const py::object& bitmap, const py::object& left, const py::object& top,
                   const py::object& shown) const {
    const WritableBytes grid = WritableByteGrid(bitmap, "bitmap");
    if (grid.columns > INT32_MAX / 2 || grid.rows > INT32_MAX) {
      throw Failure("a bitmap of " + std::to_string(grid.rows) + " rows of " +
                    std::to_string(grid.columns) + " bytes is too large to draw into");
    }
    const Bitmap target{{grid.first, grid.columns * grid.rows},
                        static_cast<int32_t>(2 * grid.columns),
                        static_cast<int32_t>(grid.rows)};
    const Placement at{CheckedInt32(WholeNumber(left, "left"), "left"),
                       CheckedInt32(WholeNumber(top, "top"), "top")};
    const Shown visible = ShownIndices(shown);
    std::optional<Result<int32_t>> drawn;
    {
      const py::gil_scoped_release unlocked;
      drawn.emplace(Draw(bytes_, target, at, visible));
    }
    if (!*drawn) throw Failure(drawn->error().message);
    return **drawn;
  }

 private:
  std::vector<uint8_t> bytes_;
  XsubHeader stored_{};
  mutable std::optional<Header> header_;
};

py::object StartMs(const PacketObject& packet) {
  const std::optional<Interval>& interval = packet.header().interval;
  return interval ? py::object(py::int_(interval->startMs)) : py::object(py::none());
}

py::object EndMs(const PacketObject& packet) {
  const std::optional<Interval>& interval = packet.header().interval;
  return interval ? py::object(py::int_(interval->endMs)) : py::object(py::none());
}

py::tuple Palette(const PacketObject& packet) {
  py::tuple entries(4);
  for (std::size_t i = 0; i < 4; ++i) {
    const uint8_t* const color = packet.stored().palette[i];
    entries[i] = py::make_tuple(color[0], color[1], color[2]);
  }
  return entries;
}

py::list Problems(const PacketObject& packet) {
  py::list messages;
  for (const Error& problem : packet.header().problems) messages.append(problem.message);
  return messages;
}

std::string Describe(const PacketObject& packet) {
  const XsubHeader& header = packet.stored();
  return "<xsub.Packet " + std::to_string(header.width) + "x" + std::to_string(header.height) +
         " at " + std::to_string(header.left) + "," + std::to_string(header.top) + ", " +
         std::to_string(header.packetSize) + " bytes>";
}

}  // namespace

void AddPacket(py::module_& module) {
  const py::object allShown = py::make_tuple(true, true, true, true);
  using Self = const PacketObject&;
  py::class_<PacketObject>(module, "Packet", R"(A packet read from bytes that may hold anything.

Packet(data) copies data (bytes, bytearray, memoryview or any contiguous buffer) and reads its
header, reading nothing outside it; raises xsub.Error when the fields cannot be located (fewer
than 53 bytes, or a bottom field that starts past the end). Whatever else is inconsistent but
safe to draw is listed in problems.)")
      .def(py::init<const py::object&>(), py::arg("data"))
      .def_property_readonly("data", &PacketObject::data, "The packet's bytes.")
      .def("__bytes__", &PacketObject::data)
      .def("__len__", [](Self p) { return p.stored().packetSize; })
      .def("__repr__", &Describe)
      .def_property_readonly(
          "timestamp",
          [](Self p) {
            return py::bytes(reinterpret_cast<const char*>(p.stored().timestamp), kTimestampSize)
                .attr("decode")("latin-1");
          },
          "The header's timestamp text as stored, \"[hh:mm:ss.mmm-hh:mm:ss.mmm]\" when well "
          "formed.")
      .def_property_readonly("start_ms", &StartMs,
                             "When it is first shown, in ms; None when the timestamp is malformed.")
      .def_property_readonly(
          "end_ms", &EndMs,
          "When it stops being shown, in ms; None when the timestamp is malformed.")
      .def_property_readonly("width", [](Self p) { return p.stored().width; })
      .def_property_readonly("height", [](Self p) { return p.stored().height; })
      .def_property_readonly(
          "left", [](Self p) { return p.stored().left; },
          "As stored, 16 bits: a negative position reads as its two's complement.")
      .def_property_readonly(
          "top", [](Self p) { return p.stored().top; },
          "As stored, 16 bits: a negative position reads as its two's complement.")
      .def_property_readonly("right", [](Self p) { return p.stored().right; })
      .def_property_readonly("bottom", [](Self p) { return p.stored().bottom; })
      .def_property_readonly("bottom_field_offset",
                             [](Self p) { return p.stored().bottomFieldOffset; })
      .def_property_readonly("top_field_size", [](Self p) { return p.stored().topFieldSize; })
      .def_property_readonly("bottom_field_size", [](Self p) { return p.stored().bottomFieldSize; })
      .def_property_readonly("palette", &Palette,
                             "Four (R, G, B) colours, of palette indices 0 to 3.")
      .def_property_readonly("problems", &Problems,
                             "What is inconsistent but leaves drawing safe, one sentence each.")
      .def("indices", &PacketObject::Indices, py::arg("shown") = allShown,
           R"(The picture, a (height, width) uint8 array of palette indices 0 to 3.

shown: four truth values; a hidden index is drawn as 0, and shown index-0 pixels as the
    lowest hidden index of 1 to 3. Lines the fields lack stay 0. Raises xsub.Error for more
    than 64 Mi pixels, which a few bytes of line-fill codes can describe.)")
      .def("rgba", &PacketObject::Rgba, py::arg("shown") = allShown,
           R"(The picture as a (height, width, 4) uint8 RGBA array: index 0 transparent, indices 1
to 3 opaque in the packet's palette. Image.fromarray(packet.rgba()) makes a Pillow image.)")
      .def("draw", &PacketObject::DrawInto, py::arg("bitmap"), py::arg("left"), py::arg("top"),
           py::arg("shown") = allShown,
           R"(Draws the packet into a 4-bit bitmap of the caller's with GetSubBitmap.

bitmap: a C-contiguous, writable (height, width / 2) uint8 array, two pixels a byte with the
    left one in the high nibble. Line k of the subtitle lands on row top + k from byte column
    left // 2 (an odd left acts as the even column toward zero); a line is not clipped at the
    right edge but runs on into the next row, and nothing outside the array is written.
    Index-0 pixels are written too: draw into an overlay, not into the video frame.
    The bitmap must not be resized or freed (as a.resize(..., refcheck=False) can) while the
    call runs: it is written without the GIL.
shown: four truth values, as for indices().

Returns the palette index drawn for shown index-0 pixels.)");
}

}  // namespace xsub::python
