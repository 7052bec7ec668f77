// Whole-file reads with a limit, the one way the tool and the track library take a file in: a
// regular file only, and nothing read past the limit whatever the file claims or becomes. Each
// caller words the fault in its own error type; this only says which fault it was.
#ifndef XSUB_COMMON_WHOLE_FILE_H_
#define XSUB_COMMON_WHOLE_FILE_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace xsub::common {

enum class ReadFault {
  kNone,
  kStatus,      // fstat failed; error holds errno
  kDirectory,   // a directory, not a file
  kNotRegular,  // a FIFO, a device, a socket
  kTooLarge,    // more than the limit
  kRead,        // read failed; error holds errno
};

struct WholeFile {
  std::vector<uint8_t> bytes;
  ReadFault fault = ReadFault::kNone;
  int error = 0;
};

// Closes the descriptor it holds.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  int get() const { return descriptor_; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

// Opens a file to read it whole. O_NONBLOCK so that a FIFO does not wait for a writer: it is
// refused as not a regular file just after, and a regular file does not mind the flag.
inline Descriptor OpenToRead(const char* path) {
  return Descriptor(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

// One read(2), again when a signal cuts it short.
inline ssize_t ReadSome(int descriptor, uint8_t* into, std::size_t size) {
  for (;;) {
    const ssize_t count = read(descriptor, into, size);
    if (count >= 0 || errno != EINTR) return count;
  }
}

// Reads what descriptor gives until its end, refusing more than maxBytes; for a stream such as
// standard input, whatever it is.
inline WholeFile ReadStream(int descriptor, uint64_t maxBytes, std::vector<uint8_t> bytes = {}) {
  std::size_t filled = bytes.size();
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > maxBytes) return {{}, ReadFault::kTooLarge, 0};
      // One byte past the limit, so that a file of exactly maxBytes is told from a larger one.
      bytes.resize(std::min<uint64_t>(maxBytes + 1, bytes.size() + (std::size_t{1} << 16)));
    }
    const ssize_t count = ReadSome(descriptor, bytes.data() + filled, bytes.size() - filled);
    if (count < 0) return {{}, ReadFault::kRead, errno};
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  if (bytes.size() > maxBytes) return {{}, ReadFault::kTooLarge, 0};
  return {std::move(bytes), ReadFault::kNone, 0};
}

// Reads the regular file descriptor is open on, of at most maxBytes, into a buffer of exactly its
// size: growing one while reading would hold the old and the new at once, twice the file. Anything
// else is refused without reading from it.
inline WholeFile ReadRegularFile(int descriptor, uint64_t maxBytes) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return {{}, ReadFault::kStatus, errno};
  if (S_ISDIR(status.st_mode)) return {{}, ReadFault::kDirectory, 0};
  if (!S_ISREG(status.st_mode)) return {{}, ReadFault::kNotRegular, 0};
  if (static_cast<uint64_t>(status.st_size) > maxBytes) return {{}, ReadFault::kTooLarge, 0};
  std::vector<uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = ReadSome(descriptor, bytes.data() + filled, bytes.size() - filled);
    if (count < 0) return {{}, ReadFault::kRead, errno};
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled < bytes.size()) {
    // It shrank since fstat: what it holds now is the file.
    bytes.resize(filled);
    return {std::move(bytes), ReadFault::kNone, 0};
  }
  // It may have grown since fstat: the rest is read as a stream, which stops at the limit.
  uint8_t more = 0;
  const ssize_t count = ReadSome(descriptor, &more, 1);
  if (count < 0) return {{}, ReadFault::kRead, errno};
  if (count == 0) return {std::move(bytes), ReadFault::kNone, 0};
  bytes.push_back(more);
  return ReadStream(descriptor, maxBytes, std::move(bytes));
}

}  // namespace xsub::common

#endif  // XSUB_COMMON_WHOLE_FILE_H_
