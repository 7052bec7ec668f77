// What the tool's commands take and say about themselves: one table that the parser, --help and
// the manual page are all made from, so that none of them can drift from the others.
#ifndef XSUB_TOOLS_CLI_USAGE_H_
#define XSUB_TOOLS_CLI_USAGE_H_

#include <span>
#include <string>
#include <string_view>

namespace xsub::tool {

struct OptionInfo {
  const char* shortName;  // "-o", or nullptr
  const char* longName;   // "--output": the name the parser reports it by
  const char* value;      // what it takes, as shown ("FILE"), or nullptr for a switch
  const char* help;       // one paragraph
};

struct CommandInfo {
  const char* name;
  const char* synopsis;     // what follows "xsub NAME"
  const char* summary;      // a line for the list of commands
  const char* description;  // paragraphs separated by "\n"
  std::span<const OptionInfo> options;
};

std::span<const CommandInfo> Commands();
const CommandInfo* FindCommand(std::string_view name);
const OptionInfo* FindOption(const CommandInfo& command, std::string_view spelling);

// The texts of xsub --help, xsub COMMAND --help and xsub --version, wrapped to 80 columns.
std::string GeneralHelp();
std::string CommandHelp(const CommandInfo& command);
std::string VersionText();

// The manual page xsub(1), in roff, from the same table.
std::string ManPage();

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_USAGE_H_
