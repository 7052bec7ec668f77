// BDN XML image tracks read into pictures, or composed, reduced and encoded in one pass, into
// memory or straight into a track directory.
#ifndef XSUB_TRACK_BDN_READ_HPP_
#define XSUB_TRACK_BDN_READ_HPP_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "xsub/track/encode.hpp"
#include "xsub/track/manifest.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

// A BDN XML index and the PNGs beside it. The frame size comes from its VideoFormat; when that
// names no size known here, from fallbackWidth x fallbackHeight (noted), or it is an error when
// those are 0. A Graphic names a PNG in the index's folder or below it, never through a
// symbolic link, and lies inside the frame.
struct BdnReadOptions {
  int32_t fallbackWidth = 0;
  int32_t fallbackHeight = 0;
  int32_t jobs = 1;  // threads that read PNGs and compose, reduce and encode pictures
  // Told after each picture is encoded by ConvertBdnXml, with how many are done of how many;
  // calls come one at a time, from any of the jobs' threads.
  std::function<void(std::size_t done, std::size_t total)> progress;
};
Track ReadBdnXml(const std::filesystem::path& file, const BdnReadOptions& options, Report& report);

// ReadBdnXml and EncodeTrack in one pass: each picture is composed from its PNGs, reduced and
// encoded on one of the jobs, so that no more than one picture a job is held as RGBA. The same
// bytes as the two apart.
EncodedTrack ConvertBdnXml(const std::filesystem::path& file, const BdnReadOptions& options,
                           const Reduce& reduce, Report& report);

// ConvertBdnXml and the above: the same files as WriteTrackDirectory after it, and nothing
// left when it fails.
Manifest ConvertBdnXmlToDirectory(const std::filesystem::path& file, const BdnReadOptions& options,
                                  const Reduce& reduce, const std::filesystem::path& directory,
                                  Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BDN_READ_HPP_
