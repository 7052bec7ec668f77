// Whole tracks written as track directories, checked before anything is made.
#include "xsub/track/directory.hpp"

#include <filesystem>

#include "track/directory/writer.h"

namespace xsub::track {
Manifest WriteTrackDirectory(const EncodedTrack& track, const std::filesystem::path& directory,
                             int32_t jobs) {
  // Before the temporary directory is made, so that a track that cannot be written makes none.
  CheckWritable(track, directory);
  return TrackDirectoryWriter(directory).Finish(track, jobs);
}

Manifest WriteTrackDirectory(const Track& track, const Reduce& reduce,
                             const std::filesystem::path& directory,
                             const DirectoryWriteOptions& options, Report& report) {
  return WriteTrackDirectory(EncodeTrack(track, reduce, options.jobs, report), directory,
                             options.jobs);
}

}  // namespace xsub::track
