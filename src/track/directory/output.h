// The temporary directory an output is written into, which becomes the output only when all of
// it has been written.
#ifndef XSUB_TRACK_DIRECTORY_OUTPUT_H_
#define XSUB_TRACK_DIRECTORY_OUTPUT_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "common/whole_file.h"

namespace xsub::track {

// Made beside the destination when that does not exist yet, and renamed to it at the end; made
// inside it when it is an empty directory (or a symbolic link to one), and emptied into it at
// the end, so that the directory keeps its mode, group and owner and a link keeps pointing
// where it pointed. Its name, "." + the destination's name + ".partial-" + the process id + "-"
// + a random part, is this run's alone; those of runs that have ended are removed when the next
// one is made. Removed when destroyed unless Commit() moved it into place.
class StagingDirectory {
 public:
  // Throws TrackError, naming the destination as the caller gave it, when the destination
  // cannot become a new output (see CheckOutputDirectory) or the directory cannot be made.
  explicit StagingDirectory(const std::filesystem::path& destination);
  ~StagingDirectory();
  StagingDirectory(const StagingDirectory&) = delete;
  StagingDirectory& operator=(const StagingDirectory&) = delete;

  const std::filesystem::path& path() const { return staging_; }
  // Writes the file name of the output; a failure names it as destination/name.
  void Write(const std::string& name, std::span<const uint8_t> bytes) const;
  // The same a piece at a time, as WriteFilePieces writes them.
  void WritePieces(const std::string& name,
                   const std::function<bool(std::string& piece)>& next) const;
  // Renames a file written before; a failure names it as destination/to.
  void Rename(const std::string& from, const std::string& to) const;
  void Commit();

 private:
  void MoveInto();

  std::filesystem::path destination_;
  std::string shown_;  // the destination as the caller wrote it
  bool intoExisting_ = false;
  std::filesystem::path staging_;
  common::Descriptor folder_;  // staging_, open, for the files written into it
  bool committed_ = false;
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_DIRECTORY_OUTPUT_H_
