// Track directories written: the packets of an encoded track beside their manifest.
#ifndef XSUB_TRACK_DIRECTORY_HPP_
#define XSUB_TRACK_DIRECTORY_HPP_

#include <cstdint>
#include <filesystem>

#include "xsub/track/encode.hpp"
#include "xsub/track/manifest.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

struct DirectoryWriteOptions {
  int32_t jobs = 1;
};

// Writes the packets and track.json into directory, which must not exist or be empty. All is
// written into a temporary directory beside it that is renamed at the end, so a failed or
// interrupted run leaves no half-written track.
// The packet files are written by up to jobs threads.
Manifest WriteTrackDirectory(const EncodedTrack& track, const std::filesystem::path& directory,
                             int32_t jobs = 1);
// EncodeTrack, then the above; nothing is written when a picture fails outside keep-going mode.
Manifest WriteTrackDirectory(const Track& track, const Reduce& reduce,
                             const std::filesystem::path& directory,
                             const DirectoryWriteOptions& options, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_DIRECTORY_HPP_
