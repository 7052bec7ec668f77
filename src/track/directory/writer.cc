// A track directory: one packet per picture, named in time order, and track.json listing them,
// so that a muxer takes the packets in order without parsing one.
#include "track/directory/writer.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "track/base/files.h"
#include "track/base/parallel.h"
#include "track/directory/manifest.h"
#include "track/picture/picture_encoder.h"
#include "track/picture/reduction_notes.h"
#include "xsub/track.hpp"
#include "xsub_packet.h"

namespace xsub::track {
namespace {

std::string PacketFileName(std::size_t index, int digits) {
  char name[32];
  std::snprintf(name, sizeof name, "%0*zu.xsub", digits, index + 1);
  return name;
}

}  // namespace

void CheckWritable(const EncodedTrack& track, const std::filesystem::path& directory) {
  if (track.frameWidth <= 0 || track.frameHeight <= 0) {
    throw TrackError({{directory.string()}, "the track has no frame size"});
  }
  if (track.pictures.empty()) {
    throw TrackError({{directory.string()}, "the track holds no packet; nothing was written"});
  }
}

int PacketNameDigits(std::size_t packetCount) {
  return std::max<int>(5, static_cast<int>(std::to_string(packetCount).size()));
}

TrackDirectoryWriter::TrackDirectoryWriter(const std::filesystem::path& directory)
    : directory_(directory), staging_(directory) {}

PacketEntry TrackDirectoryWriter::EntryOf(const EncodedPicture& picture, std::size_t index,
                                          int digits) {
  // A Packet comes from the encoder, so its header is all the manifest needs to read: checking
  // its fields again would cost more than writing it.
  XsubHeader header;
  const std::span<const uint8_t> bytes = picture.packet.bytes();
  if (xsub_read_header(bytes.data(), bytes.size(), &header) != XSUB_PACKET_OK) {
    throw TrackError({picture.source, "not a packet: its header cannot be read"});
  }
  PacketEntry entry;
  entry.file = PacketFileName(index, digits);
  entry.startMs = picture.startMs;
  entry.endMs = picture.endMs;
  entry.geometry = {picture.left, picture.top, header.width, header.height};
  entry.byteCount = picture.packet.size();
  entry.forced = picture.forced;
  for (std::size_t i = 0; i < entry.palette.size(); ++i) {
    entry.palette[i] = {header.palette[i][0], header.palette[i][1], header.palette[i][2]};
  }
  return entry;
}

void TrackDirectoryWriter::WritePacket(std::size_t index, int digits,
                                       const EncodedPicture& picture) {
  // Refused as soon as it is known, rather than after every packet is encoded.
  RefuseBeyondCaps(index + 1, 0);
  Written written{digits, EntryOf(picture, index, digits)};
  staging_.Write(written.entry.file, picture.packet.bytes());
  const std::lock_guard<std::mutex> hold(lock_);
  if (written_.size() <= index) written_.resize(index + 1);
  written_[index] = std::move(written);
}

void TrackDirectoryWriter::RefuseBeyondCaps(std::size_t packets, uint64_t jsonBytes) const {
  if (const std::optional<std::string> fault = ManifestCapFault(packets, jsonBytes)) {
    throw TrackError({{directory_.string()}, "the track " + *fault + "; nothing was written"});
  }
}

std::optional<PacketEntry> TrackDirectoryWriter::WrittenEntry(std::size_t index, int digits) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (index >= written_.size() || written_[index].digits == 0) return std::nullopt;
  Written& written = written_[index];
  if (written.digits != digits) {
    // Written while the count was known only as a bound that needs more digits.
    const std::string name = PacketFileName(index, digits);
    staging_.Rename(written.entry.file, name);
    written.entry.file = name;
    written.digits = digits;
  }
  return written.entry;
}

Manifest TrackDirectoryWriter::Finish(const EncodedTrack& track, int32_t jobs) {
  CheckWritable(track, directory_);
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (written_.size() > track.pictures.size()) {
      throw TrackError({{directory_.string()}, "more packets were written than the track holds"});
    }
  }
  RefuseBeyondCaps(track.pictures.size(), 0);
  const int digits = PacketNameDigits(track.pictures.size());
  Manifest manifest;
  manifest.frameWidth = track.frameWidth;
  manifest.frameHeight = track.frameHeight;
  manifest.language = track.language;
  manifest.bdn = track.bdn;
  manifest.packets.resize(track.pictures.size());
  // Each file is its own, so the order they are written in changes no byte.
  ForEachItem(track.pictures.size(), jobs, [&](std::size_t item, std::size_t) {
    std::optional<PacketEntry> entry = WrittenEntry(item, digits);
    if (!entry) {
      WritePacket(item, digits, track.pictures[item]);
      entry = WrittenEntry(item, digits);
    }
    manifest.packets[item] = std::move(*entry);
  });
  const std::string json = ManifestJson(manifest);
  RefuseBeyondCaps(manifest.packets.size(), json.size());
  staging_.Write(kManifestName, {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
  staging_.Commit();
  return manifest;
}

}  // namespace xsub::track
