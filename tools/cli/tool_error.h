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

// Wrong use of the command line rather than bad input: main adds where the help is, unless the
// message says so already (hinted).
class UsageError : public ToolError {
 public:
  explicit UsageError(const std::string& message, bool hinted = false)
      : ToolError(message), hinted_(hinted) {}
  bool hinted() const { return hinted_; }

 private:
  bool hinted_;
};

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_TOOL_ERROR_H_
