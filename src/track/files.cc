#include "track/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "xsub/track.hpp"

namespace xsub::track {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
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

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// "cannot open: reason" where the place is the file itself, "cannot open NAME: reason" else.
[[noreturn]] void FailToOpen(const Place& place, const std::string& shownName) {
  const std::string named = shownName.empty() ? std::string() : " " + shownName;
  throw TrackError({place, "cannot open" + named + ": " + std::strerror(errno)});
}

std::vector<uint8_t> ReadOpened(const Descriptor& file, const Place& place,
                                const std::string& shownName, uint64_t maxBytes) {
  const std::string subject = shownName.empty() ? std::string("it") : shownName;
  const auto fail = [&](const std::string& what) { throw TrackError({place, what}); };
  struct stat status {};
  if (fstat(file.get(), &status) != 0) fail("cannot read " + subject + ": " + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) {
    fail(shownName.empty() ? "is a directory, not a file"
                           : shownName + " is a directory, not a file");
  }
  if (!S_ISREG(status.st_mode)) {
    fail(shownName.empty() ? "is not a regular file" : shownName + " is not a regular file");
  }
  const auto tooLarge = [&] {
    fail((shownName.empty() ? std::string("holds") : shownName + " holds") + " more than " +
         std::to_string(maxBytes) + " bytes, more than a file of its kind may");
  };
  if (static_cast<uint64_t>(status.st_size) > maxBytes) tooLarge();
  // The file may grow while it is read: never read past the limit whatever stat said.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > maxBytes) tooLarge();
      bytes.resize(std::min<uint64_t>(maxBytes + 1, bytes.size() + (std::size_t{1} << 16)));
      if (filled == bytes.size()) tooLarge();
    }
    const ssize_t count = read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) fail("cannot read " + subject + ": " + std::strerror(errno));
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

// A relative name's parts between slashes; empty parts (a doubled or final slash) are dropped.
std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= name.size()) {
    const std::size_t end = std::min(name.find('/', begin), name.size());
    if (end > begin) parts.push_back(name.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, uint64_t maxBytes) {
  return ReadFileBytes(file, {file.string()}, "", maxBytes);
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, const Place& place,
                                   const std::string& shownName, uint64_t maxBytes) {
  // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused just after.
  const Descriptor opened(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (opened.get() < 0) FailToOpen(place, shownName);
  return ReadOpened(opened, place, shownName, maxBytes);
}

std::string ConfinedNameFault(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name.find('\0') != std::string::npos) return "holds a NUL character";
  if (name.front() == '/') return "is an absolute path; it must name a file inside the folder";
  for (const std::string& part : NameParts(name)) {
    if (part == "..") return "leaves the folder (\"..\"); it must name a file inside it";
  }
  return {};
}

std::vector<uint8_t> ReadFileInDirectory(const std::filesystem::path& directory,
                                         const std::string& name, const Place& place,
                                         uint64_t maxBytes) {
  if (const std::string fault = ConfinedNameFault(name); !fault.empty()) {
    throw TrackError({place, Quoted(name) + " " + fault});
  }
  Descriptor current(
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current.get() < 0) FailToOpen(place, directory.string());
  const std::vector<std::string> parts = NameParts(name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    const bool last = i + 1 == parts.size();
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (last ? O_NONBLOCK : O_DIRECTORY);
    Descriptor next(openat(current.get(), parts[i].c_str(), flags));
    if (next.get() < 0) {
      struct stat status {};
      const bool isLink =
          (errno == ELOOP || errno == ENOTDIR) &&
          fstatat(current.get(), parts[i].c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(status.st_mode);
      if (isLink) throw TrackError({place, Quoted(name) + " is a symbolic link; it is not read"});
      FailToOpen(place, name);
    }
    if (last) return ReadOpened(next, place, name, maxBytes);
    current = std::move(next);
  }
  throw TrackError({place, Quoted(name) + " names the folder, not a file in it"});
}

void WriteFileBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                    const std::string& shownName) {
  const std::string shown = shownName.empty() ? file.string() : shownName;
  const auto fail = [&](const char* what) {
    throw TrackError({{shown}, std::string(what) + ": " + std::strerror(errno)});
  };
  Descriptor opened(
      open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (opened.get() < 0) fail("cannot create");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t count = write(opened.get(), bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) fail("cannot write");
    if (count == 0) {
      errno = ENOSPC;
      fail("cannot write");
    }
    done += static_cast<std::size_t>(count);
  }
  // A network file system may tell of a full disk only now.
  if (close(opened.release()) != 0) fail("cannot write");
}

}  // namespace xsub::track
