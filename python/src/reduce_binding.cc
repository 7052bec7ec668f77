// xsub.reduce: straight-alpha RGBA from numpy to palette indices and three colours, with the
// composite PSNR the reducer's objective gives the result.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <xsub/reduce.hpp>

#include "arrays.h"
#include "bindings.h"
#include "failure.h"

namespace py = pybind11;

namespace xsub::python {
namespace {

struct Reduced {
  reduce::Reduction reduction;
  double psnr = 0;
};

// Both steps with the GIL released; the first refusal wins.
reduce::Result<Reduced> ReduceAndScore(const reduce::Image& image, const reduce::Options& options) {
  reduce::Result<reduce::Reduction> reduction = reduce::Reduce(image, options);
  if (!reduction) return reduction.error();
  const reduce::Result<reduce::Score> score =
      reduce::ScoreReduction(image, reduction->indices, reduction->colors);
  if (!score) return score.error();
  return Reduced{std::move(*reduction), score->psnr};
}

py::tuple ReduceArray(const py::object& array, const py::object& colors, bool dither) {
  const PixelRows rows = ReadablePixels(array, "rgba", 4);
  if (rows.width > INT32_MAX || rows.height > INT32_MAX) {
    throw Failure("an image of " + std::to_string(rows.width) + " x " +
                  std::to_string(rows.height) + " pixels is too large");
  }
  const reduce::Image image{rows.first, static_cast<int32_t>(rows.width),
                            static_cast<int32_t>(rows.height), rows.stride};
  reduce::Options options;
  options.dither = dither;
  if (!colors.is_none()) options.colors = ThreeColors(colors, "colors");
  std::optional<reduce::Result<Reduced>> result;
  {
    const py::gil_scoped_release unlocked;
    result.emplace(ReduceAndScore(image, options));
  }
  if (!*result) throw Failure((*result).error().message);
  const reduce::Reduction& reduction = (*result)->reduction;
  py::array_t<uint8_t> indices({rows.height, rows.width});
  if (!reduction.indices.empty()) {
    std::memcpy(indices.mutable_data(), reduction.indices.data(), reduction.indices.size());
  }
  py::tuple palette(3);
  for (std::size_t i = 0; i < 3; ++i) {
    const reduce::Color& color = reduction.colors[i];
    palette[i] = py::make_tuple(color[0], color[1], color[2]);
  }
  return py::make_tuple(indices, palette, (*result)->psnr);
}

}  // namespace

void AddReduce(py::module_& module) {
  module.def("_reduce", &ReduceArray, py::arg("rgba"), py::arg("colors") = py::none(),
             py::arg("dither") = false);
}

}  // namespace xsub::python
