/*
 * Reads and writes whole files, and gives a directory of output its final name once it is
 * complete. A StagingDirectory makes a temporary directory beside the destination, the caller
 * writes into it, and Commit renames it. Without a successful Commit the destructor deletes it.
 * Failures are thrown as TrackError.
 */
#include "track/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "xsub/track.hpp"

namespace xsub::track {
namespace {

// Ignores the result of fclose, which is enough for reading; WriteFileBytes closes its stream
// itself to see that result.
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

[[noreturn]] void FailOn(const std::filesystem::path& file, const std::string& what) {
  throw TrackError({{file.string()}, what});
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file) {
  return ReadFileBytes(file, {file.string()}, "");
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, const Place& place,
                                   const std::string& shownName) {
  // "cannot open: reason" where the place is the file itself, "cannot open NAME: reason" else.
  const std::string named = shownName.empty() ? std::string() : " " + shownName;
  const auto fail = [&](const std::string& what) { throw TrackError({place, what}); };
  std::error_code error;
  // fopen can succeed on a directory and fail later at the read, so this is asked first to give a
  // clear message.
  if (std::filesystem::is_directory(file, error)) {
    fail(shownName.empty() ? "is a directory, not a file"
                           : shownName + " is a directory, not a file");
  }
  const File stream(std::fopen(file.c_str(), "rb"));
  if (!stream) fail("cannot open" + named + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  if (std::ferror(stream.get())) fail("cannot read" + named);
  return bytes;
}

void WriteFileBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  File stream(std::fopen(file.c_str(), "wb"));
  if (!stream) FailOn(file, std::string("cannot create: ") + std::strerror(errno));
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream.get()) == bytes.size();
  // Buffered bytes may reach the disk only at fclose, so a full disk can show up here. release()
  // keeps the deleter from closing the stream a second time.
  if (!written || std::fclose(stream.release()) != 0) FailOn(file, "cannot write");
}

StagingDirectory::StagingDirectory(const std::filesystem::path& destination)
    : destination_(destination) {
  std::error_code error;
  if (std::filesystem::exists(destination_, error)) {
    if (!std::filesystem::is_directory(destination_, error)) {
      FailOn(destination_, "exists and is not a directory");
    }
    if (!std::filesystem::is_empty(destination_, error)) {
      FailOn(destination_, "exists and is not empty; nothing was written");
    }
  }
  std::filesystem::path parent = destination_.parent_path();
  if (parent.empty()) parent = ".";
  const std::string stem = destination_.filename().string();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Beside the destination, so that the later rename stays within one file system: "out" gives
    // ".out.partial-0".
    std::filesystem::path candidate = parent / ("." + stem + ".partial-" + std::to_string(attempt));
    if (std::filesystem::create_directory(candidate, error)) {
      staging_ = std::move(candidate);
      return;
    }
    // A name already taken by a directory returns false without an error, and the next number is
    // tried; a real error ends the search.
    if (error) FailOn(candidate, "cannot create a directory: " + error.message());
  }
  FailOn(parent, "cannot find a free name for a temporary directory");
}

StagingDirectory::~StagingDirectory() {
  if (committed_) return;
  std::error_code ignored;
  std::filesystem::remove_all(staging_, ignored);
}

void StagingDirectory::Commit() {
  std::error_code error;
  // An empty directory where the output goes is taken as a place made for it.
  if (std::filesystem::is_directory(destination_, error)) {
    // remove deletes a directory only if it is empty, so one filled in the meantime stays and the
    // rename fails.
    std::filesystem::remove(destination_, error);
  }
  std::filesystem::rename(staging_, destination_, error);
  if (error) FailOn(destination_, "cannot move the finished output into place: " + error.message());
  // Set after the rename has succeeded, so a failed one still leaves the destructor to clean up.
  committed_ = true;
}

}  // namespace xsub::track
