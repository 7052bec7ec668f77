// Track directories read back: every packet checked against its manifest entry and the frame.
#ifndef XSUB_TRACK_CHECK_HPP_
#define XSUB_TRACK_CHECK_HPP_

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "xsub/track/manifest.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

// One thing wrong with a track directory: the file it is about (a packet, or a file that
// track.json does not list), and what is wrong, in words that read after "FILE: ".
struct TrackFault {
  std::size_t packet = 0;  // the manifest's entry, from 1; 0 for a file it does not list
  std::string file;
  std::string message;
};

struct TrackCheck {
  Manifest manifest;
  ListedProblems<TrackFault> faults;  // entry by entry, then the files not listed
};

// Reads track.json and checks every packet it lists against its entry, the entries before it
// and the frame: missing, not a regular file (a symbolic link is not followed), cut or changed,
// shown at other times or with another picture than the entry says, outside the frame, too
// large to draw. Throws TrackError only when track.json itself cannot be read.
TrackCheck CheckTrackDirectory(const std::filesystem::path& directory);

// What is wrong with the bytes of one packet against its entry (which CheckTrackDirectory holds
// to the frame); empty when nothing is.
std::vector<std::string> PacketFaults(const PacketEntry& entry, std::span<const uint8_t> bytes);

// CheckTrackDirectory, throwing TrackError with the first fault of a listed packet; files that
// track.json does not list are no fault here.
Manifest ReadTrackDirectory(const std::filesystem::path& directory);

}  // namespace xsub::track

#endif  // XSUB_TRACK_CHECK_HPP_
