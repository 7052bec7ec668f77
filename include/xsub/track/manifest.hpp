// The manifest of a track directory (track.json): what it tells of each packet and of the track.
#ifndef XSUB_TRACK_MANIFEST_HPP_
#define XSUB_TRACK_MANIFEST_HPP_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xsub.hpp"
#include "xsub/track/picture.hpp"

namespace xsub::track {

// One packet of a track directory, as the manifest lists it.
struct PacketEntry {
  std::string file;  // relative to the directory
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  Geometry geometry;
  uint64_t byteCount = 0;
  std::array<Color, 4> palette{};  // index 0 to 3
  bool forced = false;             // shown even when subtitles are off
};

struct Manifest {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::vector<PacketEntry> packets;  // in time order
  std::string language;              // as its source names it, empty when it names none
  BdnDescription bdn;
};

// What a track directory just written holds, without an entry a packet: a long track's entries
// cost about 100 bytes a packet in memory, and ReadTrackDirectory gives them back when needed.
struct WrittenTrack {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::size_t packets = 0;
  uint64_t bytes = 0;    // of every packet file together
  uint32_t startMs = 0;  // the first packet's start
  uint32_t endMs = 0;    // the last packet's end
};

WrittenTrack SummaryOf(const Manifest& manifest);

inline constexpr const char* kManifestName = "track.json";

// How every JSON of this library and of the xsub tool spells a time, "01:02:03.456" as a
// packet's own header does, and a colour, "#0b0b0a".
std::string TimeText(uint32_t ms);
std::string ColorText(const Color& color);

}  // namespace xsub::track

#endif  // XSUB_TRACK_MANIFEST_HPP_
