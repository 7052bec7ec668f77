// The one way the tool fails: a sentence for stderr. Thrown anywhere below main, caught there,
// printed once, and turned into a non-zero exit.
#ifndef XSUB_TOOLS_CLI_TOOL_ERROR_H_
#define XSUB_TOOLS_CLI_TOOL_ERROR_H_

#include <stdexcept>
#include <string>

namespace xsub::tool {

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// Wrong use of the command line rather than bad input: main adds the usage hint.
class UsageError : public ToolError {
 public:
  using ToolError::ToolError;
};

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_TOOL_ERROR_H_
