// xsub: encode a PNG into an XSUB packet, decode packets into PNGs, or report on packets; and
// the same for whole tracks: convert a script into a track of packets, export it, report on it.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/text_escape.h"
#include "cli/tool_error.h"
#include "cli/usage.h"
#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

int Run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw UsageError("missing a command: " + CommandNames());
  const std::string& first = arguments[0];
  if (first == "-h" || first == "--help" || first == "help") {
    const CommandInfo* const command =
        first == "help" && arguments.size() > 1 ? FindCommand(arguments[1]) : nullptr;
    if (first == "help" && arguments.size() > 1 && command == nullptr) {
      throw UsageError("unknown command '" + arguments[1] + "'; expected " + CommandNames());
    }
    std::fputs(command != nullptr ? CommandHelp(*command).c_str() : GeneralHelp().c_str(), stdout);
    return 0;
  }
  if (first == "--version" || first == "-V") {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  const CommandInfo* const command = FindCommand(first);
  if (command == nullptr) {
    throw UsageError("unknown command '" + first + "'; expected " + CommandNames());
  }
  try {
    const CommandLine line =
        ReadCommandLine(*command, std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    if (line.help) {
      std::fputs(CommandHelp(*command).c_str(), stdout);
      return 0;
    }
    return command->run(line);
  } catch (const UsageError& error) {
    // Point at the help of the command that was used wrongly.
    throw UsageError(std::string(error.what()) + " (xsub " + first + " --help shows the usage)",
                     true);
  } catch (const track::TrackError& error) {
    // The track library names the file and the place in it already.
    throw ToolError(error.what());
  }
}

}  // namespace
}  // namespace xsub::tool

int main(int argc, char** argv) {
  using xsub::tool::PrintErrorLine;
  try {
    return xsub::tool::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const xsub::tool::UsageError& error) {
    PrintErrorLine(error.hinted() ? std::string(error.what())
                                  : std::string(error.what()) + " (xsub --help shows the usage)");
    return 2;
  } catch (const xsub::tool::ToolError& error) {
    PrintErrorLine(error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    PrintErrorLine("out of memory");
    return 1;
  }
}
