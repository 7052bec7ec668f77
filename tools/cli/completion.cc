// The bash completion, from the table of commands: which words are commands, what each takes as
// inputs, and whose -o names a directory. The rest of the script (option values, the options
// read from --help) is the template's.
#include <string>
#include <string_view>

#include "cli/input_names.h"
#include "cli/usage.h"

namespace xsub::tool {
namespace {

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// "[pP][nN][gG]": a name ending matched in either case.
std::string EitherCase(std::string_view ending) {
  std::string pattern;
  for (const char c : ending) {
    const bool letter = (c >= 'a' && c <= 'z');
    pattern +=
        letter ? std::string{'[', c, static_cast<char>(c - 'a' + 'A'), ']'} : std::string(1, c);
  }
  return pattern;
}

std::string InputCase(const CommandInfo& command) {
  std::string branch = "    " + std::string(command.name) + ")\n";
  branch += "      COMPREPLY=($(compgen -d -- \"$cur\"))\n";
  const std::string named = WithInputEndings(command.inputEndings);
  std::string_view endings = named;
  while (!endings.empty()) {
    const std::size_t space = endings.find(' ');
    const std::string_view ending = endings.substr(0, space);
    if (!ending.empty()) {
      branch += "      COMPREPLY+=($(compgen -f -X '!*." + EitherCase(ending) + "' -- \"$cur\"))\n";
    }
    endings = space == std::string_view::npos ? "" : endings.substr(space + 1);
  }
  return branch + "      ;;\n";
}

bool OutputIsDirectory(const CommandInfo& command) {
  const OptionInfo* const output = FindOption(command, "--output");
  return output != nullptr && output->value != nullptr &&
         !std::string_view(output->value).starts_with("FILE");
}

}  // namespace

std::string BashCompletion(std::string_view completionTemplate) {
  std::string commands;
  std::string inputCases;
  std::string directoryOutputs;
  for (const CommandInfo& command : Commands()) {
    commands += std::string(commands.empty() ? "" : " ") + command.name;
    inputCases += InputCase(command);
    if (OutputIsDirectory(command)) {
      directoryOutputs += std::string(directoryOutputs.empty() ? "" : "|") + command.name;
    }
  }
  std::string script(completionTemplate);
  ReplaceAll(script, "@COMMANDS@", commands);
  ReplaceAll(script, "@INPUT_CASES@", inputCases);
  ReplaceAll(script, "@DIRECTORY_OUTPUT_COMMANDS@", directoryOutputs);
  return script;
}

}  // namespace xsub::tool
