// The commands on single packets and PNGs as the command line gives them: encode, decode and
// info. Each reads its options from the line, runs, and returns the exit status; a wrong line
// throws UsageError and bad input ToolError.
#ifndef XSUB_TOOLS_CLI_PACKET_COMMANDS_H_
#define XSUB_TOOLS_CLI_PACKET_COMMANDS_H_

#include "cli/command_line.h"

namespace xsub::tool {

int RunEncodeCommand(const CommandLine& line);
int RunDecodeCommand(const CommandLine& line);
// A track directory is summed up as a track; anything else is read as packets.
int RunInfoCommand(const CommandLine& line);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_PACKET_COMMANDS_H_
