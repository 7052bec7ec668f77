// Track directories exported as BDN XML: a PNG a packet and an XML index.
#ifndef XSUB_TRACK_BDN_WRITE_HPP_
#define XSUB_TRACK_BDN_WRITE_HPP_

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "xsub/track/problem.hpp"

namespace xsub::track {

struct BdnWriteOptions {
  // The index's frame rate; 0 for the usual one of the VideoFormat that the index names for the
  // frame: 29.97 for 480 lines, 25 for 576, 23.976 for 720, 1080 and 2160.
  double fps = 0;
  bool dropFrame = false;  // 29.97 and 59.94 only
  std::string title = "track";
  // Empty for the track's own (the one its source named), or "und". Written as ISO 639-2 spells
  // it: "fra" for "fr".
  std::string language;
  // Told after each packet is decoded and its PNG written, with how many are done of how many;
  // calls come one at a time.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// Decodes every packet of a track directory into a PNG (index 0 transparent, the packet's
// palette for 1 to 3) and writes them with an index named title + ".xml" into directory, by way
// of a temporary directory like WriteTrackDirectory.
void WriteBdnXml(const std::filesystem::path& trackDirectory,
                 const std::filesystem::path& directory, const BdnWriteOptions& options,
                 Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BDN_WRITE_HPP_
