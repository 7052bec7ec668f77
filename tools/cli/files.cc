#include "cli/files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/temporary_file.h"
#include "cli/tool_error.h"

namespace xsub::tool {
namespace {

constexpr char kStandardStream[] = "-";
// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

std::string Reason(int error = errno) { return std::strerror(error); }

// The file behind a name, following links; standard input for "-".
std::optional<struct stat> StatusOf(const std::string& name) {
  struct stat status {};
  const int result =
      name == kStandardStream ? fstat(STDIN_FILENO, &status) : stat(name.c_str(), &status);
  if (result != 0) return std::nullopt;
  return status;
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<struct stat> first = StatusOf(a);
  const std::optional<struct stat> second = StatusOf(b);
  return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

void WriteAll(int descriptor, std::span<const uint8_t> bytes, const std::string& path) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t step = write(descriptor, bytes.data() + written, bytes.size() - written);
    if (step < 0) {
      if (errno == EINTR) continue;
      throw ToolError("cannot write " + path + ": " + Reason());
    }
    written += static_cast<std::size_t>(step);
  }
}

std::vector<uint8_t> ReadAll(int descriptor, const std::string& path, uint64_t maxSize) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  while (true) {
    const ssize_t step = read(descriptor, buffer, sizeof buffer);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) throw ToolError("cannot read " + path + ": " + Reason());
    if (step == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(step) > maxSize) {
      throw ToolError(path + ": larger than " + std::to_string(maxSize) + " bytes");
    }
    bytes.insert(bytes.end(), buffer, buffer + step);
  }
}

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  // Returns false with errno set when closing reports a failed write.
  bool Close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return close(descriptor) == 0;
  }

 private:
  int descriptor_;
};

mode_t ModeOfANewFile() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes a temporary file beside target and renames it over target.
void Replace(const std::string& target, const std::string& path, std::span<const uint8_t> bytes,
             mode_t mode) {
  TemporaryFile temporary(target, path);
  WriteAll(temporary.descriptor(), bytes, path);
  // mkstemp made the file private.
  if (fchmod(temporary.descriptor(), mode) != 0 || fsync(temporary.descriptor()) != 0 ||
      !temporary.Close() || !temporary.RenameOverTarget()) {
    throw ToolError("cannot write " + path + ": " + Reason());
  }
}

// A stream takes the bytes as they come; a terminal would show binary as garbage.
void WriteStream(int descriptor, const std::string& path, std::span<const uint8_t> bytes) {
  if (isatty(descriptor)) {
    throw ToolError("cannot write " + path +
                    ": it is a terminal, and the output is binary; redirect it or name a file");
  }
  WriteAll(descriptor, bytes, path);
}

void WriteDevice(const std::string& path, const struct stat& status,
                 std::span<const uint8_t> bytes) {
  if (S_ISDIR(status.st_mode)) throw ToolError("cannot write " + path + ": it is a directory");
  if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
    throw ToolError("cannot write " + path + ": it is " +
                    (S_ISSOCK(status.st_mode) ? "a socket" : "a block device") +
                    ", not a file; name a regular file");
  }
  Descriptor stream(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (stream.get() < 0) throw ToolError("cannot write " + path + ": " + Reason());
  WriteStream(stream.get(), path, bytes);
  if (!stream.Close()) throw ToolError("cannot write " + path + ": " + Reason());
}

std::string DirectoryOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The name a chain of links ends in when the file it names does not exist yet.
std::string EndOfDanglingLink(const std::string& path) {
  std::string name = path;
  for (int link = 0; link < kMaxLinks; ++link) {
    char target[PATH_MAX];
    const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
    if (length < 0) throw ToolError("cannot write " + path + ": " + Reason());
    const std::string next(target, static_cast<std::size_t>(length));
    const std::string directory = DirectoryOf(name);
    name = next.front() == '/' || directory == "." ? next : directory + "/" + next;
    struct stat status {};
    if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
  }
  throw ToolError("cannot write " + path + ": " + Reason(ELOOP));
}

void WriteThroughLink(const std::string& path, std::span<const uint8_t> bytes) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return WriteDevice(path, status, bytes);
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
      throw ToolError("cannot write " + path + ": " + Reason());
    }
    return Replace(resolved, path, bytes, status.st_mode & 0777);
  }
  if (errno != ENOENT) throw ToolError("cannot write " + path + ": " + Reason());
  const std::string end = EndOfDanglingLink(path);
  struct stat directory {};
  if (stat(DirectoryOf(end).c_str(), &directory) != 0 || !S_ISDIR(directory.st_mode)) {
    throw ToolError("cannot write " + path + ": it is a symbolic link to " + end +
                    ", in a directory that does not exist");
  }
  Replace(end, path, bytes, ModeOfANewFile());
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxSize) {
  if (path == kStandardStream) return ReadAll(STDIN_FILENO, "standard input", maxSize);
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throw ToolError("cannot read " + path + ": " + Reason());
  struct stat status {};
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    throw ToolError("cannot read " + path + ": not a regular file");
  }
  return ReadAll(file.get(), path, maxSize);
}

bool IsStandardOutput(const std::string& path) {
  if (path == kStandardStream) return true;
  struct stat output {};
  struct stat named {};
  return fstat(STDOUT_FILENO, &output) == 0 && stat(path.c_str(), &named) == 0 &&
         output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         const std::string& input) {
  if (path == kStandardStream) return WriteStream(STDOUT_FILENO, "standard output", bytes);
  // /dev/stdout, or a file the shell already opened as standard output (perhaps to append to
  // it): replacing that file would throw away what the shell meant to keep.
  if (IsStandardOutput(path)) return WriteStream(STDOUT_FILENO, path, bytes);
  if (path == input || SameFile(path, input)) {
    throw ToolError("the output " + path + " is the input; choose another output file");
  }
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) throw ToolError("cannot write " + path + ": " + Reason());
    return Replace(path, path, bytes, ModeOfANewFile());
  }
  if (S_ISLNK(status.st_mode)) return WriteThroughLink(path, bytes);
  if (!S_ISREG(status.st_mode)) return WriteDevice(path, status, bytes);
  Replace(path, path, bytes, status.st_mode & 0777);
}

}  // namespace xsub::tool
