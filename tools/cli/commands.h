// The commands on single packets and PNGs: encode, decode and info. Each prints its report on
// stdout (on stderr when the output itself goes to stdout) and throws ToolError for bad input.
#ifndef XSUB_TOOLS_CLI_COMMANDS_H_
#define XSUB_TOOLS_CLI_COMMANDS_H_

#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/backdrop.h"
#include "cli/color_mapping.h"
#include "xsub.hpp"

namespace xsub::tool {

// Whole frames: the picture is placed by alignment instead of at a given position.
struct FramePlacement {
  FrameSize frame;
  Alignment alignment;
  Margin margin;
};

struct EncodeOptions {
  std::string input;
  std::string output;
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  Position at;
  std::optional<FramePlacement> placement;
  bool crop = false;
  std::optional<std::array<Color, 3>> colors;
  bool quantize = false;
  std::optional<TransparentColor> transparent;
  bool dither = false;
};
void RunEncode(const EncodeOptions& options);

struct DecodeOptions {
  std::string input;
  std::string output;
  Shown shown = kAllShown;
  std::optional<FrameSize> frame;
  std::optional<Backdrop> backdrop;
};
void RunDecode(const DecodeOptions& options);

struct InfoOptions {
  std::vector<std::string> inputs;
  bool json = false;
};
// Reports on every input, saying on stderr what is wrong with each that is not a well-formed
// packet; returns the exit status (1 when any was not).
int RunInfo(const InfoOptions& options);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_COMMANDS_H_
