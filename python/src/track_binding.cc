// xsub.track's native half: any input of the track library's table converted into a track
// directory, as the tool converts it, and a track directory's manifest read back. The Python
// half (xsub/track.py) checks the options.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <xsub/track.hpp>

#include "bindings.h"
#include "failure.h"

namespace py = pybind11;

namespace xsub::python {
namespace {

namespace fs = std::filesystem;

struct ConvertRequest {
  std::string input;
  std::string output;
  track::TrackOptions options;
  bool keepGoing = false;
  bool sharedPalette = false;
};

// Runs a call of the track library, its refusals turned into Failure with their message.
template <typename Call>
auto Refusing(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const track::TrackError& error) {
    throw Failure(error.problem().Text());
  } catch (const fs::filesystem_error& error) {
    throw Failure(error.what());
  }
}

// As the tool converts: picture by picture in one pass unless the palette is shared, which
// needs every picture first.
track::Manifest ConvertTrack(const ConvertRequest& request, track::Report& report) {
  const fs::path input(request.input);
  const fs::path output(request.output);
  // What reads the whole track before it writes learns first whether it could write at all.
  track::CheckOutputDirectory(output);
  if (!request.sharedPalette) {
    return track::ConvertTrackToDirectory(input, request.options, track::PictureByPictureReducer(),
                                          output, report);
  }
  const track::Track whole = track::ReadTrack(input, request.options, report);
  return track::WriteTrackDirectory(
      track::EncodeTrack(whole, track::SharedPaletteReducer(whole), request.options.jobs, report),
      output, request.options.jobs);
}

track::StyleColor ReadColor(const py::handle& value) {
  const auto channels = value.cast<std::vector<int>>();
  return {static_cast<uint8_t>(channels.at(0)), static_cast<uint8_t>(channels.at(1)),
          static_cast<uint8_t>(channels.at(2)), static_cast<uint8_t>(channels.at(3))};
}

// The style as xsub/track.py hands it over: every field named, every value checked.
track::SubripStyle ReadStyle(const py::dict& style) {
  track::SubripStyle result;
  result.fontName = style["font_name"].cast<std::string>();
  result.fontSize = style["font_size"].cast<double>();
  result.outline = style["outline"].cast<double>();
  result.shadow = style["shadow"].cast<double>();
  result.bold = style["bold"].cast<bool>();
  result.primary = ReadColor(style["text_color"]);
  result.outlineColor = ReadColor(style["outline_color"]);
  result.shadowColor = ReadColor(style["shadow_color"]);
  result.marginLeft = style["margin_left"].cast<double>();
  result.marginRight = style["margin_right"].cast<double>();
  result.marginVertical = style["margin_vertical"].cast<double>();
  return result;
}

py::dict Convert(const std::string& input, const std::string& output, int32_t frameWidth,
                 int32_t frameHeight, int32_t jobs, double fps,
                 const std::vector<std::string>& fonts, bool keepGoing, bool sharedPalette,
                 bool strict, const py::dict& style, bool forcedOnly, const std::string& language,
                 int32_t trackIndex) {
  ConvertRequest request{input, output, {}, keepGoing, sharedPalette};
  track::TrackOptions& options = request.options;
  options.strict = strict;
  // A script needs a frame to be drawn for; the module's default is the usual one.
  const track::InputFormat* format = track::FindInputFormat(input);
  const bool defaultFrame =
      frameWidth == 0 && frameHeight == 0 && format != nullptr && format->script;
  options.frameWidth = defaultFrame ? 1920 : frameWidth;
  options.frameHeight = defaultFrame ? 1080 : frameHeight;
  options.jobs = jobs;
  options.fps = fps;
  for (const std::string& font : fonts) options.fontFiles.emplace_back(font);
  options.style = ReadStyle(style);
  options.forcedOnly = forcedOnly;
  options.language = language;
  options.trackIndex = trackIndex;
  track::Report report;
  report.keepGoing = keepGoing;
  std::optional<track::Manifest> manifest;
  {
    const py::gil_scoped_release unlocked;
    try {
      manifest = Refusing([&] { return ConvertTrack(request, report); });
    } catch (const Failure& failure) {
      // What keep_going left out may be why the run fails (a track whose every event was
      // refused holds no packet): the refusals come first, as the tool prints them.
      std::string why;
      for (const track::Problem& problem : report.problems) why += problem.Text() + "\n";
      for (const std::string& line : report.problems.UnlistedLines()) {
        why += input + ": " + line + "\n";
      }
      throw Failure(why + failure.what());
    }
  }
  py::list notes;
  for (const std::string& note : report.notes) notes.append(note);
  py::list problems;
  for (const track::Problem& problem : report.problems) problems.append(problem.Text());
  for (const std::string& line : report.problems.UnlistedLines()) {
    problems.append(input + ": " + line);
  }
  uint64_t bytes = 0;
  for (const track::PacketEntry& entry : manifest->packets) bytes += entry.byteCount;
  py::dict summary;
  summary["packets"] = manifest->packets.size();
  summary["bytes"] = bytes;
  summary["frame"] = py::make_tuple(manifest->frameWidth, manifest->frameHeight);
  summary["notes"] = notes;
  summary["problems"] = problems;
  return summary;
}

py::tuple ReadManifest(const std::string& directory) {
  std::optional<track::Manifest> manifest;
  {
    const py::gil_scoped_release unlocked;
    manifest = Refusing([&] { return track::ReadTrackDirectory(directory); });
  }
  py::list entries;
  for (const track::PacketEntry& entry : manifest->packets) {
    const Geometry& at = entry.geometry;
    entries.append(py::make_tuple(entry.file, entry.startMs, entry.endMs, at.left, at.top, at.width,
                                  at.height, entry.byteCount));
  }
  return py::make_tuple(manifest->frameWidth, manifest->frameHeight, entries);
}

}  // namespace

void AddTrack(py::module_& module) {
  module.def("_convert", &Convert, py::arg("input"), py::arg("output"), py::arg("frame_width"),
             py::arg("frame_height"), py::arg("jobs"), py::arg("fps"), py::arg("fonts"),
             py::arg("keep_going"), py::arg("shared_palette"), py::arg("strict"), py::arg("style"),
             py::arg("forced_only"), py::arg("language"), py::arg("track"));
  module.def("_read_manifest", &ReadManifest, py::arg("directory"));
}

}  // namespace xsub::python
