#include "cli/command_line.h"

#include "cli/tool_error.h"

namespace xsub::tool {

std::optional<std::string> CommandLine::Value(const std::string& option) const {
  const auto found = values.find(option);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

const std::string& CommandLine::Required(const std::string& option) const {
  const auto found = values.find(option);
  if (found == values.end()) throw UsageError("missing " + option);
  return found->second;
}

CommandLine ReadCommandLine(const CommandInfo& command, const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      line.inputs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> value;
    const std::size_t equals = argument.find('=');
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    }
    const OptionInfo* const option = FindOption(command, argument);
    if (option == nullptr) throw UsageError("unknown option " + argument);
    const std::string name = option->longName;
    if (name == "--help") {
      line.help = true;
      return line;
    }
    if (option->value == nullptr) {
      if (value) throw UsageError(name + " takes no value");
      if (!line.switches.insert(name).second) throw UsageError(name + " given twice");
      continue;
    }
    if (!value) {
      if (i + 1 == arguments.size()) throw UsageError(argument + " needs a value");
      value = arguments[++i];
    }
    if (!line.values.emplace(name, *value).second) throw UsageError(name + " given twice");
  }
  return line;
}

}  // namespace xsub::tool
