#include "track/directory/output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <vector>

#include "track/base/files.h"
#include "xsub/track/output.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPartial = ".partial-";

[[noreturn]] void Fail(const std::string& shown, const std::string& what) {
  throw TrackError({{shown}, what});
}

// "track/" names the directory track.
fs::path WithoutFinalSlash(const fs::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

fs::path ParentOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The process id a staging name for stem holds, or 0 when name is none.
long OwnerOf(const std::string& name, const std::string& stem) {
  const std::string prefix = "." + stem + std::string(kPartial);
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9) return 0;
  long pid = 0;
  for (std::size_t i = prefix.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// Staging directories left by runs that were killed before they could remove their own.
void RemoveStale(const fs::path& folder, const std::string& stem) {
  std::error_code error;
  std::vector<fs::path> stale;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const long pid = OwnerOf(entry->path().filename().string(), stem);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      stale.push_back(entry->path());
    }
  }
  for (const fs::path& path : stale) fs::remove_all(path, error);
}

std::string UniqueName(const std::string& stem) {
  static std::mutex lock;
  static std::mt19937_64 random{std::random_device{}()};
  const std::lock_guard<std::mutex> hold(lock);
  char part[32];
  std::snprintf(part, sizeof part, "%ld-%016llx", static_cast<long>(getpid()),
                static_cast<unsigned long long>(random()));
  return "." + stem + std::string(kPartial) + part;
}

// The staging directories of this process, for RemoveUnfinishedOutputs.
std::mutex gLiveLock;
std::set<fs::path>& Live() {
  static std::set<fs::path> live;
  return live;
}

void CheckFolderWritable(const fs::path& folder, const std::string& shown, const char* what) {
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    Fail(shown, std::string(what) + " " + folder.string() + ": " + std::strerror(errno));
  }
}

// A rename that never replaces what is there; where the file system cannot promise that, a
// rename after a look.
int MoveNoReplace(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat status {};
  if (lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from.c_str(), to.c_str());
}

}  // namespace

void CheckOutputDirectory(const fs::path& directory) {
  const std::string shown = directory.string();
  const fs::path path = WithoutFinalSlash(directory);
  if (path.empty()) Fail("\"\"", "names no directory to write");
  const std::string name = path.filename().string();
  if (name == "." || name == ".." || name == "/" || name.empty()) {
    Fail(shown, "names an existing folder itself; give the name of a new directory");
  }
  std::error_code error;
  const fs::path parent = ParentOf(path);
  if (!fs::is_directory(parent, error)) {
    Fail(shown, "cannot create: there is no folder " + parent.string());
  }
  const fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) {
    CheckFolderWritable(parent, shown, "cannot create it in");
    return;
  }
  if (fs::is_symlink(status) && !fs::exists(fs::status(path, error))) {
    Fail(shown, "is a symbolic link to nothing");
  }
  if (!fs::is_directory(path, error)) Fail(shown, "exists and is not a directory");
  // What a killed run left in it does not make it any less empty.
  RemoveStale(path, name);
  if (!fs::is_empty(path, error)) Fail(shown, "exists and is not empty; nothing was written");
  CheckFolderWritable(path, shown, "cannot write into");
}

void RemoveUnfinishedOutputs() {
  const std::lock_guard<std::mutex> hold(gLiveLock);
  for (const fs::path& path : Live()) {
    // Jobs may still be writing into it: once it is gone they cannot, so try until it is.
    std::error_code error;
    for (int attempt = 0; attempt < 100 && fs::exists(fs::symlink_status(path, error)); ++attempt) {
      fs::remove_all(path, error);
    }
  }
}

StagingDirectory::StagingDirectory(const fs::path& destination)
    : destination_(WithoutFinalSlash(destination)), shown_(destination.string()) {
  CheckOutputDirectory(destination);
  std::error_code error;
  intoExisting_ = fs::is_directory(destination_, error);
  const fs::path folder = intoExisting_ ? destination_ : ParentOf(destination_);
  const std::string stem = destination_.filename().string();
  RemoveStale(folder, stem);
  const fs::path candidate = folder / UniqueName(stem);
  const std::lock_guard<std::mutex> hold(gLiveLock);
  if (!fs::create_directory(candidate, error) || error) {
    Fail(shown_, "cannot create: " + (error ? error.message() : std::string("name taken")));
  }
  // Just made, by this process, with a name no other run uses: the descriptor is that directory.
  folder_ =
      common::Descriptor(open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder_.get() < 0) {
    const int reason = errno;
    fs::remove(candidate, error);
    Fail(shown_, std::string("cannot create: ") + std::strerror(reason));
  }
  staging_ = candidate;
  Live().insert(staging_);
}

StagingDirectory::~StagingDirectory() {
  const std::lock_guard<std::mutex> hold(gLiveLock);
  Live().erase(staging_);
  if (committed_) return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

void StagingDirectory::Write(const std::string& name, std::span<const uint8_t> bytes) const {
  WriteNewFileIn(folder_.get(), name, bytes, (fs::path(shown_) / name).string());
}

void StagingDirectory::WritePieces(const std::string& name,
                                   const std::function<bool(std::string& piece)>& next) const {
  WriteFilePieces(staging_ / name, next, (fs::path(shown_) / name).string());
}

void StagingDirectory::Rename(const std::string& from, const std::string& to) const {
  if (MoveNoReplace(staging_ / from, staging_ / to) != 0) {
    Fail((fs::path(shown_) / to).string(), std::string("cannot write: ") + std::strerror(errno));
  }
}

// Each file is renamed into the destination; should one fail, those moved already are taken out
// again, so that the destination is left empty as it was found.
void StagingDirectory::MoveInto() {
  std::vector<fs::path> moved;
  std::error_code error;
  for (fs::directory_iterator entry(staging_, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path target = destination_ / entry->path().filename();
    if (MoveNoReplace(entry->path(), target) != 0) {
      const int reason = errno;
      for (const fs::path& file : moved) fs::remove(file, error);
      Fail(shown_,
           std::string("cannot move the finished output into place: ") + std::strerror(reason));
    }
    moved.push_back(target);
  }
  if (error) Fail(shown_, "cannot move the finished output into place: " + error.message());
  fs::remove(staging_, error);
}

void StagingDirectory::Commit() {
  if (intoExisting_) {
    MoveInto();
  } else if (MoveNoReplace(staging_, destination_) != 0) {
    Fail(shown_,
         std::string("cannot move the finished output into place: ") + std::strerror(errno));
  }
  committed_ = true;
}

}  // namespace xsub::track
