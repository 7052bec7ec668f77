// The tool's three commands. Each returns the process's exit status, prints its report on stdout
// and throws ToolError for bad input.
#ifndef XSUB_TOOLS_XSUB_COMMANDS_H_
#define XSUB_TOOLS_XSUB_COMMANDS_H_

#include <optional>
#include <string>

#include "xsub.hpp"
#include "xsub/arguments.h"
#include "xsub/color_mapping.h"

namespace xsub::tool {

struct EncodeOptions {
  std::string input;
  std::string output;
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  Position at;
  std::optional<std::array<Color, 3>> colors;
  bool quantize = false;
  std::optional<TransparentColor> transparent;
};
int RunEncode(const EncodeOptions& options);

struct DecodeOptions {
  std::string input;
  std::string output;
  Shown shown = kAllShown;
};
int RunDecode(const DecodeOptions& options);

struct InfoOptions {
  std::string input;
  bool json = false;
};
int RunInfo(const InfoOptions& options);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_XSUB_COMMANDS_H_
