// Where each output goes: the path given, or a file named after its input in the directory
// given as DIR/.
#ifndef XSUB_TOOLS_CLI_OUTPUT_PATH_H_
#define XSUB_TOOLS_CLI_OUTPUT_PATH_H_

#include <string>
#include <vector>

namespace xsub::tool {

// For an output that ends in '/', the input's file name with its last extension replaced by
// extension, in that directory; else the output itself. Throws UsageError for standard input
// into a directory, since it has no name to give.
std::string OutputPath(const std::string& output, const std::string& input,
                       const std::string& extension);

// OutputPath for each input. Several inputs need a directory, and two inputs of the same name
// (from different directories) are refused before anything is written.
std::vector<std::string> OutputPaths(const std::string& output,
                                     const std::vector<std::string>& inputs,
                                     const std::string& extension);

// Throws ToolError when output names a directory (DIR/) that does not exist, so that several
// inputs fail once, before any work, rather than each on its own.
void CheckOutputDirectory(const std::string& output);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_OUTPUT_PATH_H_
