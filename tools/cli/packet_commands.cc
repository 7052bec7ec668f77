#include "cli/packet_commands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/backdrop.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/output_path.h"
#include "cli/text_escape.h"
#include "cli/tool_error.h"
#include "cli/track_commands.h"
#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

const std::string& Output(const CommandLine& line) {
  if (!line.Has("--output")) throw UsageError("missing -o FILE, the output");
  return line.Required("--output");
}

std::optional<FramePlacement> ReadPlacement(const CommandLine& line) {
  if (!line.Has("--frame")) {
    for (const char* option : {"--align", "--margin"}) {
      if (line.Has(option)) throw UsageError(std::string(option) + " places in a --frame WxH");
    }
    return std::nullopt;
  }
  if (line.Has("--at")) {
    throw UsageError("--at and --frame both place the picture; give one of them");
  }
  FramePlacement placement;
  placement.frame = ParseFrameSize("--frame", line.Required("--frame"));
  if (const auto align = line.Value("--align")) placement.alignment = ParseAlignment(*align);
  if (const auto margin = line.Value("--margin")) placement.margin = ParseMargin(*margin);
  return placement;
}

}  // namespace

int RunEncodeCommand(const CommandLine& line) {
  if (line.inputs.size() != 1) {
    throw UsageError(line.inputs.empty()
                         ? "missing the input image"
                         : "encode takes one image; '" + line.inputs[1] + "' is a second");
  }
  EncodeOptions options;
  options.input = line.inputs[0];
  options.output = OutputPath(Output(line), options.input, ".xsub");
  CheckOutputDirectory(Output(line));
  const std::string& start = line.Required("--start");
  options.startMs = ParseTime("--start", start);
  if (line.Has("--end") == line.Has("--duration")) {
    throw UsageError(line.Has("--end") ? "--end and --duration both say when it goes; give one"
                                       : "missing --end or --duration");
  }
  if (const auto end = line.Value("--end")) {
    options.endMs = ParseTime("--end", *end);
    if (options.endMs < options.startMs) {
      throw ToolError("--end " + *end + " is before --start " + start);
    }
  } else {
    options.endMs =
        EndFromDuration(options.startMs, ParseTime("--duration", line.Required("--duration")));
  }
  if (options.endMs == options.startMs) {
    throw ToolError("the subtitle would show for no time: it ends when it starts, at " +
                    FormatTime(options.startMs));
  }
  if (const auto at = line.Value("--at")) options.at = ParsePosition(*at);
  options.placement = ReadPlacement(line);
  options.crop = line.Has("--crop");
  if (const auto colors = line.Value("--colors")) options.colors = ParseColors(*colors);
  options.quantize = line.Has("--quantize");
  options.dither = line.Has("--dither");
  if (const auto transparent = line.Value("--transparent")) {
    options.transparent = ParseTransparentColor(*transparent);
  }
  RunEncode(options);
  return 0;
}

namespace {

std::vector<std::string> Inputs(const CommandLine& line, const char* kind) {
  if (line.inputs.empty()) throw UsageError(std::string("missing the input ") + kind);
  return line.inputs;
}

}  // namespace

int RunDecodeCommand(const CommandLine& line) {
  DecodeOptions options;
  if (const auto show = line.Value("--show")) options.shown = ParseShown(*show);
  if (const auto frame = line.Value("--frame")) options.frame = ParseFrameSize("--frame", *frame);
  if (const auto backdrop = line.Value("--backdrop")) {
    options.backdrop = ParseBackdrop(*backdrop);
  } else if (options.shown != kAllShown) {
    // A shown 0 takes a hidden index: in a paletted PNG that box looks like part of the
    // picture, so the preview shows it over a checkerboard unless asked otherwise.
    options.backdrop = Backdrop{true, {}};
  }
  const std::vector<std::string> inputs = Inputs(line, "packet");
  const std::vector<std::string> outputs = OutputPaths(Output(line), inputs, ".png");
  CheckOutputDirectory(Output(line));
  // Each input is done on its own: one that fails is said and the others are still written.
  int status = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    options.input = inputs[i];
    options.output = outputs[i];
    try {
      RunDecode(options);
    } catch (const UsageError&) {
      throw;
    } catch (const ToolError& error) {
      PrintErrorLine(error.what());
      status = 1;
    }
  }
  return status;
}

int RunInfoCommand(const CommandLine& line) {
  const std::vector<std::string> inputs = Inputs(line, "packet");
  const bool track = IsTrackDirectory(inputs[0]);
  if (track && inputs.size() > 1) throw UsageError("a track directory is reported on alone");
  std::error_code error;
  if (!track && inputs.size() == 1 && std::filesystem::is_directory(inputs[0], error)) {
    throw ToolError(inputs[0] + ": not a track directory: no " + track::kManifestName);
  }
  if (track) return RunTrackInfo(inputs[0], line.Has("--json"));
  if (inputs.size() == 1 && IsTrackInput(inputs[0]))
    return RunInputInfo(inputs[0], line.Has("--json"));
  return RunInfo({inputs, line.Has("--json")});
}

}  // namespace xsub::tool
