// The files a command line names, "-" for standard input or output: read whole, and written
// so that they never hold half of what was meant.
#ifndef XSUB_TOOLS_CLI_NAMED_FILES_H_
#define XSUB_TOOLS_CLI_NAMED_FILES_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xsub::tool {

// "-" reads standard input. Throws ToolError when the input cannot be read, is not a regular file
// (standard input may be anything), or holds more than maxSize bytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxSize);

// "-", or a name of the file that standard output already is (such as /dev/stdout).
bool IsStandardOutput(const std::string& path);

// Writes bytes to path as the kind of thing there calls for:
//  - a regular file, or nothing yet: a temporary file beside it is renamed over it, so that path
//    holds either its old content or all of bytes. A replaced file keeps its permission bits; a
//    new one gets those of the umask.
//  - a symbolic link: the same for the file it leads to, which may not exist yet if its directory
//    does; the link stays as it is.
//  - "-", a FIFO, a character device, or whatever standard output already is: written straight
//    through, but never to a terminal.
//  - a directory, a socket or a block device: refused.
// Refuses to replace input (or standard input, for "-"), under any of its names. Throws
// ToolError naming path for every failure, and leaves no temporary file behind, also when
// a signal that can be caught ends the process or the disk is full.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         const std::string& input);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_NAMED_FILES_H_
