// Whole-file reads, and writes that never leave a half-written file behind.
#ifndef XSUB_TOOLS_XSUB_FILES_H_
#define XSUB_TOOLS_XSUB_FILES_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xsub::tool {

// Throws ToolError when the file cannot be read or holds more than maxSize bytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxSize);

// Writes bytes to a temporary file beside path and renames it over path, so that path holds
// either its old content or all of bytes. Refuses to replace input, under any of its names.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         const std::string& input);

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_XSUB_FILES_H_
