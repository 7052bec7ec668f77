// The extension module behind the xsub package: libxsub's packets, the colour reducer and the
// track library over numpy arrays.
#include <pybind11/pybind11.h>

#include <string>
#include <xsub/track/jobs.hpp>
#include <xsub/track/script.hpp>

#include "bindings.h"
#include "failure.h"

namespace xsub::python {

long long WholeNumber(const pybind11::handle& value, const char* name) {
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw pybind11::type_error(std::string(name) + " must be an integer, not " +
                               std::string(pybind11::str(value.get_type().attr("__name__"))));
  }
  int overflow = 0;
  const auto number = pybind11::reinterpret_steal<pybind11::object>(PyNumber_Index(value.ptr()));
  if (!number) throw pybind11::error_already_set();
  const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow != 0) {
    throw Failure(std::string(name) + " " + std::string(pybind11::repr(number)) +
                  " is out of range");
  }
  return result;
}

int32_t CheckedInt32(long long value, const char* name) {
  if (value < INT32_MIN || value > INT32_MAX) {
    throw Failure(std::string(name) + " " + std::to_string(value) + " is out of range");
  }
  return static_cast<int32_t>(value);
}

}  // namespace xsub::python

PYBIND11_MODULE(_xsub, module) {
  module.doc() = "libxsub's packets, colour reducer and track library (use the xsub package)";
  pybind11::register_exception<xsub::python::Failure>(module, "Error", PyExc_ValueError);
  xsub::python::AddEncode(module);
  xsub::python::AddPacket(module);
  xsub::python::AddReduce(module);
  xsub::python::AddTrack(module);
  // The tool's default and bound for jobs, so that both faces run the same number.
  module.def("_default_jobs", &xsub::track::DefaultJobs, pybind11::arg("frame_width"),
             pybind11::arg("frame_height"));
  module.attr("_MOST_JOBS") = xsub::track::kMostJobs;
  // The library's SubRip style, its defaults and the ranges of its numbers, which track.py
  // offers and checks as the tool does.
  const xsub::track::SubripStyle style;
  const auto color = [](const xsub::track::StyleColor& c) {
    return pybind11::make_tuple(c.red, c.green, c.blue, c.alpha);
  };
  pybind11::dict defaults;
  defaults["font_name"] = style.fontName;
  defaults["font_size"] = style.fontSize;
  defaults["outline"] = style.outline;
  defaults["shadow"] = style.shadow;
  defaults["bold"] = style.bold;
  defaults["text_color"] = color(style.primary);
  defaults["outline_color"] = color(style.outlineColor);
  defaults["shadow_color"] = color(style.shadowColor);
  defaults["margin_left"] = style.marginLeft;
  defaults["margin_right"] = style.marginRight;
  defaults["margin_vertical"] = style.marginVertical;
  module.attr("_DEFAULT_STYLE") = defaults;
  const auto range = [](const xsub::track::StyleRange& r) {
    return pybind11::make_tuple(r.least, r.most);
  };
  pybind11::dict ranges;
  ranges["font_size"] = range(xsub::track::kFontSizeRange);
  ranges["outline"] = range(xsub::track::kOutlineRange);
  ranges["shadow"] = range(xsub::track::kOutlineRange);
  for (const char* margin : {"margin", "margin_left", "margin_right", "margin_vertical"}) {
    ranges[margin] = range(xsub::track::kMarginRange);
  }
  module.attr("_STYLE_RANGES") = ranges;
}
