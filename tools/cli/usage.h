// The tool's commands, one entry each: its name, what it takes and says about itself, and the
// function that runs it. Dispatch, the parser, --help, the manual page and the bash completion
// are all made from this one table, so that adding a command is adding an entry.
#ifndef XSUB_TOOLS_CLI_USAGE_H_
#define XSUB_TOOLS_CLI_USAGE_H_

#include <span>
#include <string>
#include <string_view>

namespace xsub::tool {

struct CommandLine;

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
  // Runs the command on its read command line and returns the exit status.
  int (*run)(const CommandLine& line);
  // The name endings the shell offers as inputs ("png", "{inputs}": see WithInputEndings),
  // directories besides; empty for a command that takes only directories.
  const char* inputEndings;
};

std::span<const CommandInfo> Commands();
// "encode, decode, info, convert or export", in the table's order.
std::string CommandNames();
const CommandInfo* FindCommand(std::string_view name);
const OptionInfo* FindOption(const CommandInfo& command, std::string_view spelling);

// The texts of xsub --help, xsub COMMAND --help and xsub --version, wrapped to 80 columns.
std::string GeneralHelp();
std::string CommandHelp(const CommandInfo& command);
std::string VersionText();

// The manual page xsub(1), in roff, from the same table.
std::string ManPage();

// The bash completion script: completionTemplate with @COMMANDS@ replaced by the commands'
// names, @INPUT_CASES@ by a case branch a command for the inputs it takes, and
// @DIRECTORY_OUTPUT_COMMANDS@ by the commands whose -o names a directory.
std::string BashCompletion(std::string_view completionTemplate);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_USAGE_H_
