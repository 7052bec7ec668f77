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
  double fps = 25;
  bool dropFrame = false;  // 29.97 and 59.94 only
  std::string title = "track";
  // Empty for the track's own (from the BDN XML it was converted from), or "und".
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
