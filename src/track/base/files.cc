#include "track/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/whole_file.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using common::Descriptor;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// "cannot open: reason" where the place is the file itself, "cannot open NAME: reason" else.
[[noreturn]] void FailToOpen(const Place& place, const std::string& shownName) {
  const std::string named = shownName.empty() ? std::string() : " " + shownName;
  throw TrackError({place, "cannot open" + named + ": " + std::strerror(errno)});
}

// What is wrong with a file that could not be read whole, as the reader tells it.
std::string ReadFaultMessage(const common::WholeFile& read, const std::string& shownName,
                             uint64_t maxBytes) {
  const std::string named = shownName.empty() ? std::string() : shownName + " ";
  switch (read.fault) {
    case common::ReadFault::kDirectory:
      return named + "is a directory, not a file";
    case common::ReadFault::kNotRegular:
      return named + "is not a regular file";
    case common::ReadFault::kTooLarge:
      return named + "holds more than " + std::to_string(maxBytes) +
             " bytes, more than a file of its kind may";
    case common::ReadFault::kNone:
    case common::ReadFault::kStatus:
    case common::ReadFault::kRead:
      break;
  }
  return "cannot read " + (shownName.empty() ? std::string("it") : shownName) + ": " +
         std::strerror(read.error);
}

std::vector<uint8_t> ReadOpened(const Descriptor& file, const Place& place,
                                const std::string& shownName, uint64_t maxBytes) {
  common::WholeFile read = common::ReadRegularFile(file.get(), maxBytes);
  if (read.fault != common::ReadFault::kNone) {
    throw TrackError({place, ReadFaultMessage(read, shownName, maxBytes)});
  }
  return std::move(read.bytes);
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

// Writes each piece next gives until it gives none, into file under folder (a directory
// descriptor, or AT_FDCWD) opened with createFlags.
void WriteEachPiece(int folder, const std::filesystem::path& file, int createFlags,
                    const std::function<bool(std::string_view& piece)>& next,
                    const std::string& shownName) {
  const std::string shown = shownName.empty() ? file.string() : shownName;
  const auto fail = [&](const char* what) {
    throw TrackError({{shown}, std::string(what) + ": " + std::strerror(errno)});
  };
  Descriptor opened(openat(folder, file.c_str(),
                           O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | createFlags, 0666));
  if (opened.get() < 0) fail("cannot create");
  for (std::string_view piece; next(piece);) {
    for (std::size_t done = 0; done < piece.size();) {
      const ssize_t count = write(opened.get(), piece.data() + done, piece.size() - done);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) fail("cannot write");
      if (count == 0) {
        errno = ENOSPC;
        fail("cannot write");
      }
      done += static_cast<std::size_t>(count);
    }
  }
  // A network file system may tell of a full disk only now.
  if (close(opened.release()) != 0) fail("cannot write");
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, uint64_t maxBytes) {
  return ReadFileBytes(file, {file.string()}, "", maxBytes);
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, const Place& place,
                                   const std::string& shownName, uint64_t maxBytes) {
  const Descriptor opened = common::OpenToRead(file.c_str());
  if (opened.get() < 0) FailToOpen(place, shownName);
  return ReadOpened(opened, place, shownName, maxBytes);
}

FileInPieces::FileInPieces(const std::filesystem::path& file, uint64_t maxBytes)
    : descriptor_(common::OpenToRead(file.c_str())), name_(file.string()) {
  if (descriptor_.get() < 0) FailToOpen({name_}, "");
  struct stat status {};
  common::WholeFile fault;
  if (fstat(descriptor_.get(), &status) != 0) {
    fault = {{}, common::ReadFault::kStatus, errno};
  } else if (S_ISDIR(status.st_mode)) {
    fault.fault = common::ReadFault::kDirectory;
  } else if (!S_ISREG(status.st_mode)) {
    fault.fault = common::ReadFault::kNotRegular;
  } else if (static_cast<uint64_t>(status.st_size) > maxBytes) {
    fault.fault = common::ReadFault::kTooLarge;
  }
  if (fault.fault != common::ReadFault::kNone) {
    throw TrackError({{name_}, ReadFaultMessage(fault, "", maxBytes)});
  }
  size_ = static_cast<uint64_t>(status.st_size);
}

std::size_t FileInPieces::Read(uint8_t* out, std::size_t count) {
  const auto wanted = static_cast<std::size_t>(std::min<uint64_t>(count, size_ - done_));
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t read = common::ReadSome(descriptor_.get(), out + got, wanted - got);
    if (read < 0) {
      throw TrackError({{name_}, ReadFaultMessage({{}, common::ReadFault::kRead, errno}, "", 0)});
    }
    if (read == 0) break;  // it shrank since it was opened: what it holds now is the file
    got += static_cast<std::size_t>(read);
  }
  done_ += got;
  return got;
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

namespace {

void WriteBytes(int folder, const std::filesystem::path& file, int createFlags,
                std::span<const uint8_t> bytes, const std::string& shownName) {
  bool given = false;
  WriteEachPiece(
      folder, file, createFlags,
      [&](std::string_view& piece) {
        piece = {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
        return !std::exchange(given, true);
      },
      shownName);
}

}  // namespace

void WriteFileBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                    const std::string& shownName) {
  WriteBytes(AT_FDCWD, file, O_TRUNC, bytes, shownName);
}

void WriteNewFileIn(int folder, const std::string& name, std::span<const uint8_t> bytes,
                    const std::string& shownName) {
  WriteBytes(folder, name, O_EXCL, bytes, shownName);
}

void WriteFilePieces(const std::filesystem::path& file,
                     const std::function<bool(std::string& piece)>& next,
                     const std::string& shownName) {
  std::string piece;
  WriteEachPiece(
      AT_FDCWD, file, O_TRUNC,
      [&](std::string_view& view) {
        piece.clear();
        if (!next(piece)) return false;
        view = piece;
        return true;
      },
      shownName);
}

}  // namespace xsub::track
