// The command lines of xsub convert and xsub export read into what the commands need, with the
// value syntaxes only they take: numbers in a range and colours with an opacity.
#ifndef XSUB_TOOLS_CLI_TRACK_OPTIONS_H_
#define XSUB_TOOLS_CLI_TRACK_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "xsub/track.hpp"

namespace xsub::tool {

struct ConvertOptions {
  std::string input;
  std::string output;
  std::optional<FrameSize> frame;
  // What every input is read with: the frame, the jobs, the script options and the disc's
  // choices.
  track::TrackOptions track;
  bool keepGoing = false;
  bool quiet = false;
  bool sharedPalette = false;
  // The style options given, which only SubRip text is drawn with, and the options given that
  // only scripts are drawn with.
  std::vector<std::string> subripStyleOptions;
  std::vector<std::string> scriptOptions;
  // Which of the options that choose a disc's track and its forced pictures were given, which
  // other inputs do not use.
  std::vector<std::string> discOptions;
};

struct ExportOptions {
  std::string input;
  std::string output;
  track::BdnWriteOptions bdn;
  bool quiet = false;
};

// Throw UsageError for a missing input or output and for a value that cannot be read.
ConvertOptions ReadConvertOptions(const CommandLine& line);
ExportOptions ReadExportOptions(const CommandLine& line);

// A decimal number such as 56 or 2.5, from low to high.
double ParseNumber(const std::string& option, const std::string& text, double low, double high);
// "RRGGBB" (opaque) or "RRGGBBAA", each optionally with a leading '#'; AA 00 is transparent.
track::StyleColor ParseStyleColor(const std::string& option, const std::string& text);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_TRACK_OPTIONS_H_
