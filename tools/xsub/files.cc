#include "xsub/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

std::string Reason() { return std::strerror(errno); }

// Closes the descriptor and, unless kept, removes the temporary file.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : path_(TemplateBeside(target)) {
    descriptor_ = mkstemp(path_.data());
    if (descriptor_ < 0) throw ToolError("cannot write " + target + ": " + Reason());
  }
  ~TemporaryFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!kept_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int descriptor() const { return descriptor_; }
  const std::string& path() const { return path_; }
  // Returns false with errno set when closing reports a failed write.
  bool Close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return close(descriptor) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  // Same directory as the target, so that rename never crosses file systems.
  static std::string TemplateBeside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return directory + "." + name + ".XXXXXX";
  }

  std::string path_;
  int descriptor_ = -1;
  bool kept_ = false;
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void WriteAll(int descriptor, std::span<const uint8_t> bytes, const std::string& path) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t step = write(descriptor, bytes.data() + written, bytes.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      throw ToolError("cannot write " + path + ": " + Reason());
    }
    // write may accept only part: if it takes 60 of 100 bytes, the next round sends the other 40.
    written += static_cast<std::size_t>(step);
  }
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxSize) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw ToolError("cannot read " + path + ": " + Reason());
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    throw ToolError("cannot read " + path + ": not a regular file");
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  while (true) {
    const ssize_t step = read(descriptor, buffer, sizeof buffer);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) {
      const std::string reason = Reason();
      close(descriptor);
      throw ToolError("cannot read " + path + ": " + reason);
    }
    if (step == 0) break;
    if (bytes.size() + static_cast<std::size_t>(step) > maxSize) {
      close(descriptor);
      throw ToolError(path + ": larger than " + std::to_string(maxSize) + " bytes");
    }
    bytes.insert(bytes.end(), buffer, buffer + step);
  }
  close(descriptor);
  return bytes;
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         const std::string& input) {
  if (path == input || SameFile(path, input)) {
    throw ToolError("the output " + path + " is the input; choose another output file");
  }
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    throw ToolError("cannot write " + path + ": it is a directory");
  }
  TemporaryFile temporary(path);
  WriteAll(temporary.descriptor(), bytes, path);
  // mkstemp makes the file private; give it the mode a plain create would.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(temporary.descriptor(), 0666 & ~mask) != 0 || fsync(temporary.descriptor()) != 0 ||
      !temporary.Close()) {
    throw ToolError("cannot write " + path + ": " + Reason());
  }
  if (rename(temporary.path().c_str(), path.c_str()) != 0) {
    throw ToolError("cannot write " + path + ": " + Reason());
  }
  temporary.Keep();
}

}  // namespace xsub::tool
