#include "cli/output_path.h"

#include <filesystem>
#include <map>

#include "cli/tool_error.h"

namespace xsub::tool {

std::string OutputPath(const std::string& output, const std::string& input,
                       const std::string& extension) {
  if (output.empty() || output.back() != '/') return output;
  if (input == "-") {
    throw UsageError("-o " + output +
                     " names each output after its input, and standard input has no name");
  }
  const std::size_t slash = input.find_last_of('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A name that only starts with a dot, such as ".xsub", has no extension to replace.
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  if (name.empty()) throw UsageError("'" + input + "' names no file to name an output after");
  return output + name + extension;
}

std::vector<std::string> OutputPaths(const std::string& output,
                                     const std::vector<std::string>& inputs,
                                     const std::string& extension) {
  if (inputs.size() > 1 && (output.empty() || output.back() != '/')) {
    throw UsageError(std::to_string(inputs.size()) +
                     " inputs need -o DIR/, a directory (with the "
                     "slash) to write one file each into");
  }
  std::vector<std::string> outputs;
  std::map<std::string, std::string> inputOf;
  for (const std::string& input : inputs) {
    outputs.push_back(OutputPath(output, input, extension));
    const auto [found, added] = inputOf.emplace(outputs.back(), input);
    if (!added) {
      throw UsageError("'" + found->second + "' and '" + input + "' would both write " +
                       outputs.back());
    }
  }
  return outputs;
}

void CheckOutputDirectory(const std::string& output) {
  if (output.empty() || output.back() != '/') return;
  std::error_code error;
  if (!std::filesystem::is_directory(output, error)) {
    throw ToolError("-o " + output + ": there is no such directory");
  }
}

}  // namespace xsub::tool
