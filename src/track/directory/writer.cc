// A track directory: one packet per picture, named in time order, and track.json listing them,
// so that a muxer takes the packets in order without parsing one.
#include "track/directory/writer.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "track/directory/manifest_format.h"
#include "track/files.h"
#include "track/parallel.h"
#include "track/picture/picture_encoder.h"
#include "track/picture/reduction_notes.h"
#include "xsub/track.hpp"
#include "xsub_packet.h"

namespace xsub::track {
namespace {

void CheckTiming(const std::vector<TimedPicture>& pictures) {
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    if (pictures[i].startMs < pictures[i - 1].endMs) {
      throw TrackError({pictures[i].source,
                        "this picture starts before the one before it ends; a track's pictures "
                        "follow one another"});
    }
  }
}

void CheckWritable(const EncodedTrack& track, const std::filesystem::path& directory) {
  if (track.frameWidth <= 0 || track.frameHeight <= 0) {
    throw TrackError({{directory.string()}, "the track has no frame size"});
  }
  if (track.pictures.empty()) {
    throw TrackError({{directory.string()}, "the track holds no packet; nothing was written"});
  }
}

std::string PacketFileName(std::size_t index, int digits) {
  char name[32];
  std::snprintf(name, sizeof name, "%0*zu.xsub", digits, index + 1);
  return name;
}

}  // namespace

EncodedTrack EncodeTrack(const Track& track, const Reduce& reduce, int32_t jobs, Report& report) {
  CheckTiming(track.pictures);
  // A picture that continues the one before is reduced after it, on the same job, so that the
  // colours it is given are the same for any job count.
  std::vector<std::size_t> chainStarts;
  for (std::size_t i = 0; i < track.pictures.size(); ++i) {
    if (i == 0 || !track.pictures[i].continuesPrevious) chainStarts.push_back(i);
  }
  std::vector<PictureOutcome> outcomes(track.pictures.size());
  ForEachItem(chainStarts.size(), jobs, [&](std::size_t chain, std::size_t) {
    const std::size_t end =
        chain + 1 < chainStarts.size() ? chainStarts[chain + 1] : track.pictures.size();
    for (std::size_t item = chainStarts[chain]; item < end; ++item) {
      outcomes[item] = EncodePicture(track.pictures[item], reduce,
                                     item > chainStarts[chain] ? &outcomes[item - 1] : nullptr);
    }
  });
  EncodedTrack encoded;
  encoded.frameWidth = track.frameWidth;
  encoded.frameHeight = track.frameHeight;
  encoded.bdn = track.bdn;
  ReductionNotes notes;
  for (PictureOutcome& outcome : outcomes) {
    notes.Add(outcome);
    if (outcome.problem) report.Fail(std::move(*outcome.problem));
    if (outcome.encoded) encoded.pictures.push_back(std::move(*outcome.encoded));
  }
  notes.Tell(report);
  return encoded;
}

int PacketNameDigits(std::size_t packetCount) {
  return std::max<int>(5, static_cast<int>(std::to_string(packetCount).size()));
}

TrackDirectoryWriter::TrackDirectoryWriter(const std::filesystem::path& directory)
    : directory_(directory), staging_(directory) {}

void TrackDirectoryWriter::WritePacket(std::size_t index, int digits, const Packet& packet) {
  staging_.Write(PacketFileName(index, digits), packet.bytes());
  const std::lock_guard<std::mutex> hold(lock_);
  if (writtenDigits_.size() <= index) writtenDigits_.resize(index + 1, 0);
  writtenDigits_[index] = digits;
}

bool TrackDirectoryWriter::Written(std::size_t index, int digits) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (index >= writtenDigits_.size() || writtenDigits_[index] == 0) return false;
  if (writtenDigits_[index] != digits) {
    throw TrackError({{directory_.string()},
                      "packet " + std::to_string(index + 1) + " was written under another name"});
  }
  return true;
}

Manifest TrackDirectoryWriter::Finish(const EncodedTrack& track, int32_t jobs) {
  CheckWritable(track, directory_);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (writtenDigits_.size() > track.pictures.size()) {
      throw TrackError({{directory_.string()}, "more packets were written than the track holds"});
    }
  }
  const int digits = PacketNameDigits(track.pictures.size());
  Manifest manifest;
  manifest.frameWidth = track.frameWidth;
  manifest.frameHeight = track.frameHeight;
  manifest.bdn = track.bdn;
  for (const EncodedPicture& picture : track.pictures) {
    // A Packet comes from the encoder, so its header is all the manifest needs to read: checking
    // its fields again would cost more than writing it.
    XsubHeader header;
    const std::span<const uint8_t> bytes = picture.packet.bytes();
    if (xsub_read_header(bytes.data(), bytes.size(), &header) != XSUB_PACKET_OK) {
      throw TrackError({picture.source, "not a packet: its header cannot be read"});
    }
    PacketEntry entry;
    entry.file = PacketFileName(manifest.packets.size(), digits);
    entry.startMs = picture.startMs;
    entry.endMs = picture.endMs;
    entry.geometry = {picture.left, picture.top, header.width, header.height};
    entry.byteCount = picture.packet.size();
    for (std::size_t i = 0; i < entry.palette.size(); ++i) {
      entry.palette[i] = {header.palette[i][0], header.palette[i][1], header.palette[i][2]};
    }
    manifest.packets.push_back(std::move(entry));
  }
  // Each file is its own, so the order they are written in changes no byte.
  ForEachItem(track.pictures.size(), jobs, [&](std::size_t item, std::size_t) {
    if (!Written(item, digits)) WritePacket(item, digits, track.pictures[item].packet);
  });
  const std::string json = ManifestJson(manifest);
  staging_.Write(kManifestName, {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
  staging_.Commit();
  return manifest;
}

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
