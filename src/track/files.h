// Whole files in and out, and the temporary directory that becomes the output only when all of
// it has been written.
#ifndef XSUB_TRACK_FILES_H_
#define XSUB_TRACK_FILES_H_

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "xsub/track.hpp"

namespace xsub::track {

// Throw TrackError naming the file.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file);
// The same for a file that another one names: the fault is told at place (the line that names
// it) with the name written there, "cannot open 0003.png: No such file or directory".
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, const Place& place,
                                   const std::string& shownName);
void WriteFileBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// A directory beside the destination, removed when destroyed unless Commit() renamed it to the
// destination. The destination must not exist, or be an empty directory.
class StagingDirectory {
 public:
  explicit StagingDirectory(const std::filesystem::path& destination);
  ~StagingDirectory();
  StagingDirectory(const StagingDirectory&) = delete;
  StagingDirectory& operator=(const StagingDirectory&) = delete;

  const std::filesystem::path& path() const { return staging_; }
  void Commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path staging_;
  bool committed_ = false;
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_FILES_H_
