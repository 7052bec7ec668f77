// The temporary file an output is written to before it is renamed over the output's path.
#ifndef XSUB_TOOLS_CLI_TEMPORARY_FILE_H_
#define XSUB_TOOLS_CLI_TEMPORARY_FILE_H_

#include <sys/types.h>

#include <string>

namespace xsub::tool {

// A private file beside target, removed unless renamed over it: when the object goes, and when
// a signal ends the process first. While it exists, a write beyond the file
// size limit fails with EFBIG rather than ending the process with SIGXFSZ. One at a time.
class TemporaryFile {
 public:
  // Throws ToolError naming shownName when the file cannot be made.
  TemporaryFile(const std::string& target, const std::string& shownName);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int descriptor() const { return descriptor_; }
  // Each returns false with errno set. Close reports a failed write that close itself found.
  bool Close();
  bool RenameOverTarget();

 private:
  std::string target_;
  int descriptor_ = -1;
  bool renamed_ = false;
};

}  // namespace xsub::tool

#endif  // XSUB_TOOLS_CLI_TEMPORARY_FILE_H_
