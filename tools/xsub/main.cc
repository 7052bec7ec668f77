// xsub: encode a PNG into an XSUB packet, decode a packet into a PNG, or report on a packet.
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "xsub/arguments.h"
#include "xsub/commands.h"
#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

const char kUsage[] =
    "usage: xsub encode IMAGE.png -o OUT.xsub --start H:MM:SS.mmm --end H:MM:SS.mmm\n"
    "                   [--at X,Y] [--colors RRGGBB,RRGGBB,RRGGBB] [--quantize]\n"
    "                   [--transparent RRGGBB|auto]\n"
    "       xsub decode IN.xsub -o OUT.png [--show 0123]\n"
    "       xsub info IN.xsub [--json]\n";

// One command's arguments: a single input, options with values, and flags.
struct CommandLine {
  std::string input;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Has(const std::string& option) const { return values.count(option) != 0; }
  const std::string& Required(const std::string& option) const {
    const auto found = values.find(option);
    if (found == values.end()) throw UsageError("missing " + option);
    return found->second;
  }
};

CommandLine Parse(const std::vector<std::string>& arguments,
                  const std::set<std::string>& valueOptions,
                  const std::set<std::string>& flagOptions) {
  CommandLine line;
  bool haveInput = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (argument.size() > 1 && argument[0] == '-') {
      std::string value;
      bool inlineValue = false;
      const std::size_t equals = argument.find('=');
      if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
        value = argument.substr(equals + 1);
        argument = argument.substr(0, equals);
        inlineValue = true;
      }
      if (flagOptions.count(argument) != 0 && !inlineValue) {
        if (!line.flags.insert(argument).second) throw UsageError(argument + " given twice");
        continue;
      }
      if (valueOptions.count(argument) == 0) throw UsageError("unknown option " + argument);
      if (!inlineValue) {
        if (i + 1 == arguments.size()) throw UsageError(argument + " needs a value");
        value = arguments[++i];
      }
      if (!line.values.emplace(argument, value).second) {
        throw UsageError(argument + " given twice");
      }
      continue;
    }
    if (haveInput) throw UsageError("one input file only; '" + argument + "' is a second");
    line.input = argument;
    haveInput = true;
  }
  if (!haveInput) throw UsageError("missing the input file");
  return line;
}

int Run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw UsageError("missing a command: encode, decode or info");
  const std::string& command = arguments[0];
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "encode") {
    const CommandLine line =
        Parse(rest, {"-o", "--output", "--start", "--end", "--at", "--colors", "--transparent"},
              {"--quantize"});
    EncodeOptions options;
    options.input = line.input;
    options.output = line.Has("--output") ? line.Required("--output") : line.Required("-o");
    options.startMs = ParseTime("--start", line.Required("--start"));
    options.endMs = ParseTime("--end", line.Required("--end"));
    if (options.endMs < options.startMs) {
      throw ToolError("--end " + line.Required("--end") + " is before --start " +
                      line.Required("--start"));
    }
    if (line.Has("--at")) options.at = ParsePosition(line.Required("--at"));
    if (line.Has("--colors")) options.colors = ParseColors(line.Required("--colors"));
    options.quantize = line.flags.count("--quantize") != 0;
    if (line.Has("--transparent")) {
      options.transparent = ParseTransparentColor(line.Required("--transparent"));
    }
    return RunEncode(options);
  }
  if (command == "decode") {
    const CommandLine line = Parse(rest, {"-o", "--output", "--show"}, {});
    DecodeOptions options;
    options.input = line.input;
    options.output = line.Has("--output") ? line.Required("--output") : line.Required("-o");
    if (line.Has("--show")) options.shown = ParseShown(line.Required("--show"));
    return RunDecode(options);
  }
  if (command == "info") {
    const CommandLine line = Parse(rest, {}, {"--json"});
    return RunInfo({line.input, line.flags.count("--json") != 0});
  }
  throw UsageError("unknown command '" + command + "'; expected encode, decode or info");
}

}  // namespace
}  // namespace xsub::tool

int main(int argc, char** argv) {
  using xsub::tool::kUsage;
  try {
    return xsub::tool::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const xsub::tool::UsageError& error) {
    std::fprintf(stderr, "xsub: %s (xsub --help shows the usage)\n", error.what());
    return 2;
  } catch (const xsub::tool::ToolError& error) {
    std::fprintf(stderr, "xsub: %s\n", error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "xsub: out of memory\n");
    return 1;
  }
}
