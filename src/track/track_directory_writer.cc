// A track directory: one packet per picture, named in time order, and track.json listing them,
// so that a muxer takes the packets in order without parsing one.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "track/files.h"
#include "track/parallel.h"
#include "track/picture_encoder.h"
#include "track/track_directory_format.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

// A start equal to the end before it passes: after a picture ending at 2000 ms, a start of 2000 is
// accepted and 1999 throws. Zero or one picture passes without a comparison.
void CheckTiming(const std::vector<TimedPicture>& pictures) {
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    if (pictures[i].startMs < pictures[i - 1].endMs) {
      throw TrackError({pictures[i].source,
                        "this picture starts before the one before it ends; a track's pictures "
                        "follow one another"});
    }
  }
}

std::string PacketFileName(std::size_t index, std::size_t count) {
  // Names of one width sort in time order as text too.
  const int digits = std::max<int>(5, static_cast<int>(std::to_string(count).size()));
  char name[32];
  std::snprintf(name, sizeof name, "%0*zu.xsub", digits, index + 1);
  return name;
}

}  // namespace

// Timing is checked first, so a track out of order throws before any picture is encoded. A picture
// that yields no packet is left out and those after it move up, so an index into the result need
// not match one into track.pictures.
EncodedTrack EncodeTrack(const Track& track, const Reduce& reduce, int32_t jobs, Report& report) {
  CheckTiming(track.pictures);
  // One slot per picture, made before the jobs start: each job fills its own element without a
  // lock, and the slots stay in time order whichever job ends first.
  std::vector<PictureOutcome> outcomes(track.pictures.size());
  ForEachItem(track.pictures.size(), jobs, [&](std::size_t item, std::size_t) {
    outcomes[item] = EncodePicture(track.pictures[item], reduce);
  });
  EncodedTrack encoded;
  encoded.frameWidth = track.frameWidth;
  encoded.frameHeight = track.frameHeight;
  // Runs after the jobs, on the calling thread, so problems reach the report in time order. The
  // two tests are independent: an outcome may carry a problem, a packet or both.
  for (PictureOutcome& outcome : outcomes) {
    if (outcome.problem) report.Fail(std::move(*outcome.problem));
    if (outcome.encoded) encoded.pictures.push_back(std::move(*outcome.encoded));
  }
  return encoded;
}

Manifest WriteTrackDirectory(const EncodedTrack& track, const std::filesystem::path& directory,
                             int32_t jobs) {
  if (track.frameWidth <= 0 || track.frameHeight <= 0) {
    throw TrackError({{directory.string()}, "the track has no frame size"});
  }
  if (track.pictures.empty()) {
    throw TrackError({{directory.string()}, "the track holds no packet; nothing was written"});
  }
  StagingDirectory staging(directory);
  Manifest manifest;
  manifest.frameWidth = track.frameWidth;
  manifest.frameHeight = track.frameHeight;
  for (const EncodedPicture& picture : track.pictures) {
    const Result<Header> header = ParseHeader(picture.packet.bytes());
    if (!header) throw TrackError({picture.source, "not a packet: " + header.error().message});
    PacketEntry entry;
    entry.file = PacketFileName(manifest.packets.size(), track.pictures.size());
    entry.startMs = picture.startMs;
    entry.endMs = picture.endMs;
    entry.geometry = {picture.left, picture.top, header->width, header->height};
    entry.byteCount = picture.packet.size();
    entry.palette = header->palette;
    manifest.packets.push_back(std::move(entry));
  }
  // Each file is its own, so the order they are written in changes no byte.
  ForEachItem(track.pictures.size(), jobs, [&](std::size_t item, std::size_t) {
    WriteFileBytes(staging.path() / manifest.packets[item].file,
                   track.pictures[item].packet.bytes());
  });
  const std::string json = ManifestJson(manifest);
  WriteFileBytes(staging.path() / kManifestName,
                 {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
  staging.Commit();
  return manifest;
}

Manifest WriteTrackDirectory(const Track& track, const Reduce& reduce,
                             const std::filesystem::path& directory,
                             const DirectoryWriteOptions& options, Report& report) {
  // When every picture failed to encode, the track arrives here empty and the call throws, with
  // the problems already in the report.
  return WriteTrackDirectory(EncodeTrack(track, reduce, options.jobs, report), directory,
                             options.jobs);
}

}  // namespace xsub::track
