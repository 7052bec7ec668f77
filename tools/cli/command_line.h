// One command's arguments read against its table of options.
#ifndef XSUB_TOOLS_CLI_COMMAND_LINE_H_
#define XSUB_TOOLS_CLI_COMMAND_LINE_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/usage.h"

namespace xsub::tool {

// Options are known by their long names, whichever spelling was given.
struct CommandLine {
  std::vector<std::string> inputs;
  std::map<std::string, std::string> values;
  std::set<std::string> switches;
  bool help = false;

  bool Has(const std::string& option) const {
    return values.count(option) != 0 || switches.count(option) != 0;
  }
  std::optional<std::string> Value(const std::string& option) const;
  // Throws UsageError when the option is missing.
  const std::string& Required(const std::string& option) const;
};

// Reads "--name value", "--name=value", "-o value" and switches in any order among the inputs;
// after "--" every argument is an input, and "-" alone is one. -h or --help anywhere asks for
// help and ends the reading. Throws UsageError for an unknown option, one given twice, or one
// without its value.
CommandLine ReadCommandLine(const CommandInfo& command, const std::vector<std::string>& arguments);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_COMMAND_LINE_H_
