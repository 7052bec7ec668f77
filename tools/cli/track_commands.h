// The commands on whole tracks: convert (a script or BDN XML to a track directory), export (a
// track directory to BDN XML and PNGs) and info on a track directory or a disc's track. Each takes
// its command line, prints its report, returns the exit status and throws ToolError for bad input.
#ifndef XSUB_TOOLS_CLI_TRACK_COMMANDS_H_
#define XSUB_TOOLS_CLI_TRACK_COMMANDS_H_

#include <string>

#include "cli/command_line.h"

namespace xsub::tool {

int RunConvertCommand(const CommandLine& line);
int RunExportCommand(const CommandLine& line);

// Whether xsub info should sum path up as a track (a directory with a manifest) rather than
// read it as a packet.
bool IsTrackDirectory(const std::string& path);
int RunTrackInfo(const std::string& directory, bool json);

// Whether path names an input of the library's table of inputs by its ending, which xsub info
// sums up.
bool IsTrackInput(const std::string& path);
int RunInputInfo(const std::string& file, bool json);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_TRACK_COMMANDS_H_
