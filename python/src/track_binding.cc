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
#include <utility>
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
    // The only error the library throws (track.hpp): a file system's fault comes as one too.
    throw Failure(error.problem().Text());
  }
}

// As the tool converts: picture by picture in one pass unless the palette is shared, which
// needs every picture first.
track::WrittenTrack ConvertTrack(const ConvertRequest& request, track::Report& report) {
  const fs::path input(request.input);
  const fs::path output(request.output);
  // What reads the whole track before it writes learns first whether it could write at all.
  track::CheckOutputDirectory(output);
  if (!request.sharedPalette) {
    return track::ConvertTrackToDirectory(input, request.options, track::PictureByPictureReducer(),
                                          output, report);
  }
  const track::Track whole = track::ReadTrack(input, request.options, report);
  return track::SummaryOf(track::WriteTrackDirectory(
      track::EncodeTrack(whole, track::SharedPaletteReducer(whole), request.options.jobs, report),
      output, request.options.jobs));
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

// A rate as xsub/track.py hands it over, as text ("23.976", "24000/1001"), or empty for none.
std::optional<track::Fps> ReadRate(const char* keyword, const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (const std::optional<track::Fps> rate = track::ParseFps(text)) return rate;
  throw Failure(std::string(keyword) + " '" + text +
                "': expected frames a second from 1 to 1000, such as 25, 23.976 (which is "
                "24000/1001) or a fraction such as \"24000/1001\"");
}

// The fit to the video, as xsub/track.py checked it: sizes of 0 for none.
void ReadVideoFit(const py::dict& fit, track::TrackOptions& options) {
  const auto frame = fit["source_frame"].cast<std::pair<uint32_t, uint32_t>>();
  if (frame.first > 0) options.sourceFrame = track::ScreenFrame{frame.first, frame.second};
  const auto crop = fit["video_crop"].cast<std::vector<uint32_t>>();
  if (crop.at(0) > 0) options.videoCrop = track::VideoCrop{crop[0], crop[1], crop[2], crop[3]};
  options.shiftMs = fit["shift_ms"].cast<int32_t>();
  options.fpsFrom = ReadRate("fps_from", fit["fps_from"].cast<std::string>());
  options.fpsTo = ReadRate("fps_to", fit["fps_to"].cast<std::string>());
}

py::dict Convert(const std::string& input, const std::string& output, int32_t frameWidth,
                 int32_t frameHeight, int32_t jobs, double fps,
                 const std::vector<std::string>& fonts, bool keepGoing, bool sharedPalette,
                 bool strict, const py::dict& style, bool forcedOnly, const std::string& language,
                 int32_t trackIndex, const py::dict& fit) {
  ConvertRequest request{input, output, {}, keepGoing, sharedPalette};
  track::TrackOptions& options = request.options;
  ReadVideoFit(fit, options);
  options.strict = strict;
  // 0 x 0 keeps the input's own frame; a script, which has none, is refused without one, as by
  // the tool.
  options.frameWidth = frameWidth;
  options.frameHeight = frameHeight;
  options.jobs = jobs;
  options.fps = fps;
  for (const std::string& font : fonts) options.fontFiles.emplace_back(font);
  options.style = ReadStyle(style);
  options.forcedOnly = forcedOnly;
  options.language = language;
  options.trackIndex = trackIndex;
  track::Report report;
  report.keepGoing = keepGoing;
  std::optional<track::WrittenTrack> written;
  {
    const py::gil_scoped_release unlocked;
    try {
      written = Refusing([&] { return ConvertTrack(request, report); });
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
  py::dict summary;
  summary["packets"] = written->packets;
  summary["bytes"] = written->bytes;
  summary["frame"] = py::make_tuple(written->frameWidth, written->frameHeight);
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
                                  at.height, entry.byteCount, entry.forced));
  }
  return py::make_tuple(manifest->frameWidth, manifest->frameHeight, entries);
}

}  // namespace

void AddTrack(py::module_& module) {
  module.def("_convert", &Convert, py::arg("input"), py::arg("output"), py::arg("frame_width"),
             py::arg("frame_height"), py::arg("jobs"), py::arg("fps"), py::arg("fonts"),
             py::arg("keep_going"), py::arg("shared_palette"), py::arg("strict"), py::arg("style"),
             py::arg("forced_only"), py::arg("language"), py::arg("track"), py::arg("fit"));
  module.def("_read_manifest", &ReadManifest, py::arg("directory"));
}

}  // namespace xsub::python
