// A track directory: one packet per picture, named in time order, and track.json listing them,
// so that a muxer takes the packets in order without parsing one.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "track/files.h"
#include "track/json_value.h"
#include "track/packet_pixels.h"
#include "track/parallel.h"
#include "track/track_directory_format.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

struct EncodedPicture {
  std::optional<Packet> packet;
  std::optional<Problem> problem;
};

void CheckTrack(const Track& track, const std::filesystem::path& directory) {
  if (track.frameWidth <= 0 || track.frameHeight <= 0) {
    throw TrackError({{directory.string()}, "the track has no frame size"});
  }
  for (std::size_t i = 1; i < track.pictures.size(); ++i) {
    if (track.pictures[i].startMs < track.pictures[i - 1].endMs) {
      throw TrackError({track.pictures[i].source,
                        "this picture starts before the one before it ends; a track's pictures "
                        "follow one another"});
    }
  }
}

std::optional<std::string> CheckReduced(const IndexedPicture& reduced, const RgbaPicture& from) {
  if (reduced.width != from.width || reduced.height != from.height ||
      reduced.indices.size() !=
          static_cast<std::size_t>(from.width) * static_cast<std::size_t>(from.height)) {
    return "the colour reducer returned a picture of another size";
  }
  for (const uint8_t index : reduced.indices) {
    if (index > 3) return "the colour reducer returned an index above 3";
  }
  return std::nullopt;
}

EncodedPicture EncodePicture(const TimedPicture& timed, const Reduce& reduce) {
  const RgbaPicture padded = PadToEvenHeight(timed.picture);
  const IndexedPicture reduced = reduce(padded);
  if (const std::optional<std::string> fault = CheckReduced(reduced, padded)) {
    return {std::nullopt, Problem{timed.source, *fault}};
  }
  const std::vector<uint8_t> packed = PackIndices(reduced);
  Result<Packet> packet =
      Encode(packed, Geometry{timed.left, timed.top, padded.width, padded.height},
             reduced.colors, Interval{timed.startMs, timed.endMs});
  if (!packet) {
    return {std::nullopt, Problem{timed.source, "cannot encode the picture shown from " +
                                                    TimeText(timed.startMs) + ": " +
                                                    packet.error().message}};
  }
  return {std::move(*packet), std::nullopt};
}

std::string PacketFileName(std::size_t index, std::size_t count) {
  // Names of one width sort in time order as text too.
  const int digits = std::max<int>(5, static_cast<int>(std::to_string(count).size()));
  char name[32];
  std::snprintf(name, sizeof name, "%0*zu.xsub", digits, index + 1);
  return name;
}

}  // namespace

Manifest WriteTrackDirectory(const Track& track, const Reduce& reduce,
                             const std::filesystem::path& directory,
                             const DirectoryWriteOptions& options, Report& report) {
  CheckTrack(track, directory);
  StagingDirectory staging(directory);
  std::vector<EncodedPicture> encoded(track.pictures.size());
  ForEachItem(track.pictures.size(), options.jobs, [&](std::size_t item, std::size_t) {
    encoded[item] = EncodePicture(track.pictures[item], reduce);
  });

  std::size_t packetCount = 0;
  for (EncodedPicture& picture : encoded) {
    if (picture.problem) report.Fail(std::move(*picture.problem));
    if (picture.packet) ++packetCount;
  }
  if (packetCount == 0) {
    throw TrackError({{directory.string()}, "no picture could be encoded; nothing was written"});
  }

  Manifest manifest;
  manifest.frameWidth = track.frameWidth;
  manifest.frameHeight = track.frameHeight;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (!encoded[i].packet) continue;
    const Packet& packet = *encoded[i].packet;
    const TimedPicture& timed = track.pictures[i];
    PacketEntry entry;
    entry.file = PacketFileName(manifest.packets.size(), packetCount);
    entry.startMs = timed.startMs;
    entry.endMs = timed.endMs;
    const Result<Header> header = ParseHeader(packet.bytes());
    entry.geometry = {timed.left, timed.top, header->width, header->height};
    entry.byteCount = packet.size();
    entry.palette = header->palette;
    WriteFileBytes(staging.path() / entry.file, packet.bytes());
    manifest.packets.push_back(std::move(entry));
  }
  const std::string json = ManifestJson(manifest);
  WriteFileBytes(staging.path() / kManifestName,
                 {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
  staging.Commit();
  return manifest;
}

}  // namespace xsub::track
