#include "cli/track_options.h"

#include <charconv>
#include <cmath>
#include <string>

#include "cli/arguments.h"
#include "cli/input_names.h"
#include "cli/tool_error.h"
#include "cli/video_fit_options.h"
#include "common/color.h"
#include "xsub/track/jobs.hpp"

namespace xsub::tool {
namespace {

using track::kMostJobs;

std::string ShortestText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string OneInput(const CommandLine& line, const std::string& kind, const char* command) {
  if (line.inputs.size() != 1) {
    throw UsageError(line.inputs.empty() ? "missing the input " + kind
                                         : std::string(command) + " takes one " + kind + "; '" +
                                               line.inputs[1] + "' is a second");
  }
  return line.inputs[0];
}

std::string OutputDirectory(const CommandLine& line) {
  if (!line.Has("--output")) throw UsageError("missing -o DIR, the directory to write");
  // "DIR/", as completion writes it, names the same directory; the temporary directory beside
  // it is named after its last component, which a trailing slash leaves empty.
  std::string directory = line.Required("--output");
  if (directory.empty()) throw UsageError("-o '': names no directory to write");
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

int32_t ParseJobs(const std::string& text) {
  int32_t jobs = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, jobs);
  if (text.empty() || error != std::errc() || stop != end || jobs < 1 || jobs > kMostJobs) {
    throw ToolError("--jobs '" + text + "': expected a whole number from 1 to " +
                    std::to_string(kMostJobs));
  }
  return jobs;
}

constexpr const char* kSubripStyleOptions[] = {"--font-name",     "--font-size",    "--outline",
                                               "--shadow",        "--bold",         "--text-color",
                                               "--outline-color", "--shadow-color", "--margin"};

void ReadStyle(const CommandLine& line, track::SubripStyle& style) {
  if (const auto name = line.Value("--font-name")) {
    if (name->empty()) throw ToolError("--font-name: the name is empty");
    style.fontName = *name;
  }
  if (const auto size = line.Value("--font-size")) {
    style.fontSize =
        ParseNumber("--font-size", *size, track::kFontSizeRange.least, track::kFontSizeRange.most);
  }
  if (const auto outline = line.Value("--outline")) {
    style.outline =
        ParseNumber("--outline", *outline, track::kOutlineRange.least, track::kOutlineRange.most);
  }
  if (const auto shadow = line.Value("--shadow")) {
    style.shadow =
        ParseNumber("--shadow", *shadow, track::kOutlineRange.least, track::kOutlineRange.most);
  }
  style.bold = line.Has("--bold");
  if (const auto color = line.Value("--text-color")) {
    style.primary = ParseStyleColor("--text-color", *color);
  }
  if (const auto color = line.Value("--outline-color")) {
    style.outlineColor = ParseStyleColor("--outline-color", *color);
  }
  if (const auto color = line.Value("--shadow-color")) {
    style.shadowColor = ParseStyleColor("--shadow-color", *color);
  }
  if (const auto margin = line.Value("--margin")) {
    const double pixels =
        ParseNumber("--margin", *margin, track::kMarginRange.least, track::kMarginRange.most);
    style.marginLeft = pixels;
    style.marginRight = pixels;
    style.marginVertical = pixels;
  }
}

// A VobSub track index is the low 5 bits of its substream number.
int32_t ParseTrackIndex(const std::string& text) {
  int32_t index = -1;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, index);
  if (text.empty() || error != std::errc() || stop != end || index < 0 || index > 31) {
    throw ToolError("--track '" + text + "': expected a track index from 0 to 31");
  }
  return index;
}

void ReadDiscOptions(const CommandLine& line, ConvertOptions& options) {
  if (line.Has("--track") && line.Has("--language")) {
    throw UsageError("--track and --language both choose the track; give one of them");
  }
  if (const auto index = line.Value("--track")) options.track.trackIndex = ParseTrackIndex(*index);
  if (const auto language = line.Value("--language")) {
    if (language->empty()) throw ToolError("--language: the code is empty");
    options.track.language = *language;
  }
  options.track.forcedOnly = line.Has("--forced-only");
  for (const char* option : {"--track", "--language", "--forced-only"}) {
    if (line.Has(option)) options.discOptions.emplace_back(option);
  }
}

}  // namespace

double ParseNumber(const std::string& option, const std::string& text, double low, double high) {
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) || value < low ||
      value > high) {
    throw ToolError(option + " '" + text + "': expected a number from " + ShortestText(low) +
                    " to " + ShortestText(high));
  }
  return value;
}

track::StyleColor ParseStyleColor(const std::string& option, const std::string& text) {
  if (const auto rgb = common::ParseHexChannels<3>(text))
    return {(*rgb)[0], (*rgb)[1], (*rgb)[2], 255};
  if (const auto rgba = common::ParseHexChannels<4>(text)) {
    return {(*rgba)[0], (*rgba)[1], (*rgba)[2], (*rgba)[3]};
  }
  throw ToolError(option + " '" + text +
                  "': expected a colour RRGGBB, or RRGGBBAA with an opacity (00 transparent, "
                  "FF opaque)");
}

namespace {

track::ScriptFormat ParseScriptFormat(const std::string& text) {
  if (const track::InputFormat* format = track::FindScriptFormat(text)) {
    return format->kind == track::InputKind::kSubrip ? track::ScriptFormat::kSubrip
                                                     : track::ScriptFormat::kAss;
  }
  throw UsageError("--format '" + text + "': expected " + ScriptFormatNames());
}

// A value that cannot be read is as wrong a command line as a missing one.
template <typename Read>
auto ValuesAsUsage(Read&& read) {
  try {
    return read();
  } catch (const UsageError&) {
    throw;
  } catch (const ToolError& error) {
    throw UsageError(error.what());
  }
}

ConvertOptions ReadConvertValues(const CommandLine& line) {
  ConvertOptions options;
  options.input = OneInput(line, "track (" + track::ListEndings() + ")", "convert");
  options.output = OutputDirectory(line);
  if (const auto frame = line.Value("--frame")) {
    options.frame = ParseFrameSize("--frame", *frame);
    options.track.frameWidth = static_cast<int32_t>(options.frame->width);
    options.track.frameHeight = static_cast<int32_t>(options.frame->height);
  }
  ReadVideoFitOptions(line, options.track);
  if (const auto fps = line.Value("--fps")) options.track.fps = ParseNumber("--fps", *fps, 1, 1000);
  if (const auto font = line.Value("--font")) options.track.fontFiles.push_back(*font);
  ReadStyle(line, options.track.style);
  for (const char* option : kSubripStyleOptions) {
    if (line.Has(option)) options.subripStyleOptions.emplace_back(option);
  }
  for (const char* option : {"--fps", "--font"}) {
    if (line.Has(option)) options.scriptOptions.emplace_back(option);
  }
  const auto jobs = line.Value("--jobs");
  options.track.jobs =
      jobs ? ParseJobs(*jobs)
           : track::DefaultJobs(options.track.frameWidth, options.track.frameHeight);
  ReadDiscOptions(line, options);
  options.keepGoing = line.Has("--keep-going");
  options.quiet = line.Has("--quiet");
  options.sharedPalette = line.Has("--shared-palette");
  if (const auto format = line.Value("--format")) {
    options.track.format = ParseScriptFormat(*format);
  }
  options.track.strict = line.Has("--strict");
  return options;
}

ExportOptions ReadExportValues(const CommandLine& line) {
  ExportOptions options;
  options.input = OneInput(line, "track directory", "export");
  options.output = OutputDirectory(line);
  if (const auto fps = line.Value("--fps")) options.bdn.fps = ParseNumber("--fps", *fps, 1, 1000);
  options.bdn.dropFrame = line.Has("--drop-frame");
  if (const auto title = line.Value("--title")) options.bdn.title = *title;
  if (const auto language = line.Value("--language")) options.bdn.language = *language;
  options.quiet = line.Has("--quiet");
  return options;
}

}  // namespace

ConvertOptions ReadConvertOptions(const CommandLine& line) {
  return ValuesAsUsage([&] { return ReadConvertValues(line); });
}

ExportOptions ReadExportOptions(const CommandLine& line) {
  return ValuesAsUsage([&] { return ReadExportValues(line); });
}

}  // namespace xsub::tool
