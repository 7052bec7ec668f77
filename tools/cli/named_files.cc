#include "cli/named_files.h"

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
#include "common/whole_file.h"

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

// The reader's fault as the tool words it: "cannot read PATH: why", or "PATH: larger than ...".
std::vector<uint8_t> BytesOrThrow(common::WholeFile read, const std::string& path,
                                  uint64_t maxSize) {
  switch (read.fault) {
    case common::ReadFault::kNone:
      return std::move(read.bytes);
    case common::ReadFault::kTooLarge:
      throw ToolError(path + ": larger than " + std::to_string(maxSize) + " bytes");
    case common::ReadFault::kDirectory:
    case common::ReadFault::kNotRegular:
      throw ToolError("cannot read " + path + ": not a regular file");
    case common::ReadFault::kStatus:
    case common::ReadFault::kRead:
      break;
  }
  throw ToolError("cannot read " + path + ": " + Reason(read.error));
}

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
  common::Descriptor stream(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (stream.get() < 0) throw ToolError("cannot write " + path + ": " + Reason());
  WriteStream(stream.get(), path, bytes);
  // Closing may be the first to tell of a failed write.
  if (close(stream.release()) != 0) throw ToolError("cannot write " + path + ": " + Reason());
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
  if (path == kStandardStream) {
    return BytesOrThrow(common::ReadStream(STDIN_FILENO, maxSize), "standard input", maxSize);
  }
  const common::Descriptor file = common::OpenToRead(path.c_str());
  if (file.get() < 0) throw ToolError("cannot read " + path + ": " + Reason());
  return BytesOrThrow(common::ReadRegularFile(file.get(), maxSize), path, maxSize);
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
