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

void CheckWritable(const EncodedTrack& track, std::size_t packets,
                   const std::filesystem::path& directory) {
  if (track.frameWidth <= 0 || track.frameHeight <= 0) {
    throw TrackError({{directory.string()}, "the track has no frame size"});
  }
  if (packets == 0) {
    throw TrackError({{directory.string()}, "the track holds no packet; nothing was written"});
  }
}

void CheckWritable(const EncodedTrack& track, const std::filesystem::path& directory) {
  CheckWritable(track, track.pictures.size(), directory);
}

int PacketNameDigits(std::size_t packetCount) {
  return std::max<int>(5, static_cast<int>(std::to_string(packetCount).size()));
}

TrackDirectoryWriter::TrackDirectoryWriter(const std::filesystem::path& directory,
                                           uint64_t maxManifestBytes)
    : directory_(directory), maxManifestBytes_(maxManifestBytes), staging_(directory) {}

namespace {

WrittenEntry WrittenOf(const EncodedPicture& picture, int digits) {
  // A Packet comes from the encoder, so its header is all the manifest needs to read: checking
  // its fields again would cost more than writing it.
  XsubHeader header;
  const std::span<const uint8_t> bytes = picture.packet.bytes();
  if (xsub_read_header(bytes.data(), bytes.size(), &header) != XSUB_PACKET_OK) {
    throw TrackError({picture.source, "not a packet: its header cannot be read"});
  }
  WrittenEntry written;
  written.startMs = picture.startMs;
  written.endMs = picture.endMs;
  written.left = picture.left;
  written.top = picture.top;
  written.width = header.width;
  written.height = header.height;
  written.digits = static_cast<uint8_t>(digits);
  written.forced = picture.forced;
  for (std::size_t i = 0; i < written.palette.size(); ++i) {
    written.palette[i] = {header.palette[i][0], header.palette[i][1], header.palette[i][2]};
  }
  written.byteCount = picture.packet.size();
  return written;
}

PacketEntry EntryOf(const WrittenEntry& written, std::size_t index) {
  PacketEntry entry;
  entry.file = PacketFileName(index, written.digits);
  entry.startMs = written.startMs;
  entry.endMs = written.endMs;
  entry.geometry = {written.left, written.top, written.width, written.height};
  entry.byteCount = written.byteCount;
  entry.palette = written.palette;
  entry.forced = written.forced;
  return entry;
}

// How much of track.json is written at a time.
constexpr std::size_t kManifestPieceBytes = std::size_t{1} << 16;

}  // namespace

void TrackDirectoryWriter::WritePacket(std::size_t index, int digits,
                                       const EncodedPicture& picture) {
  // Refused as soon as it is known, rather than after every packet is encoded.
  RefuseBeyondCaps(index + 1, 0);
  const WrittenEntry written = WrittenOf(picture, digits);
  const PacketEntry entry = EntryOf(written, index);
  // Its share of track.json with the fewest digits the final count can need, so that the sum
  // passes the cap only where the whole text would.
  const uint64_t share = 2 + ManifestEntryJson(entry).size() - static_cast<std::size_t>(digits) +
                         static_cast<std::size_t>(PacketNameDigits(index + 1));
  uint64_t entryBytes = 0;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    entryBytes = entryBytes_ += share;
  }
  RefuseBeyondCaps(index + 1, entryBytes);
  staging_.Write(entry.file, picture.packet.bytes());
  const std::lock_guard<std::mutex> hold(lock_);
  if (written_.size() <= index) written_.resize(index + 1);
  written_[index] = written;
}

void TrackDirectoryWriter::RefuseBeyondCaps(std::size_t packets, uint64_t jsonBytes) const {
  if (const std::optional<std::string> fault =
          ManifestCapFault(packets, jsonBytes, maxManifestBytes_)) {
    throw TrackError({{directory_.string()}, "the track " + *fault + "; nothing was written"});
  }
}

bool TrackDirectoryWriter::RenameWritten(std::size_t index, int digits) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (index >= written_.size() || written_[index].digits == 0) return false;
  WrittenEntry& written = written_[index];
  if (written.digits != digits) {
    // Written while the count was known only as a bound that needs more digits.
    staging_.Rename(PacketFileName(index, written.digits), PacketFileName(index, digits));
    written.digits = static_cast<uint8_t>(digits);
  }
  return true;
}

void TrackDirectoryWriter::NameWritten(std::size_t packets, int32_t jobs,
                                       const EncodedTrack* unwritten) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (written_.size() > packets) {
      throw TrackError({{directory_.string()}, "more packets were written than the track holds"});
    }
  }
  RefuseBeyondCaps(packets, 0);
  const int digits = PacketNameDigits(packets);
  // Each file is its own, so the order they are written in changes no byte.
  ForEachItem(packets, jobs, [&](std::size_t item, std::size_t) {
    if (RenameWritten(item, digits)) return;
    if (unwritten == nullptr) {
      throw TrackError({{directory_.string()},
                        "packet " + std::to_string(item + 1) + " of the track was never written"});
    }
    WritePacket(item, digits, unwritten->pictures[item]);
  });
}

WrittenTrack TrackDirectoryWriter::Commit(const EncodedTrack& head, Manifest* manifest) {
  Manifest described;
  described.frameWidth = head.frameWidth;
  described.frameHeight = head.frameHeight;
  described.language = head.language;
  described.bdn = head.bdn;
  const std::size_t packets = written_.size();
  // Measured, then written a piece at a time: a long track's text held whole would cost more
  // than all its entries.
  const std::string text = ManifestHead(described);
  const std::string_view tail = ManifestTail(packets);
  uint64_t jsonBytes = text.size() + tail.size();
  for (std::size_t index = 0; index < packets; ++index) {
    jsonBytes += 2 + ManifestEntryJson(EntryOf(written_[index], index)).size();
  }
  RefuseBeyondCaps(packets, jsonBytes);
  std::size_t next = 0;
  bool ended = false;
  staging_.WritePieces(kManifestName, [&](std::string& piece) {
    if (ended) return false;
    if (next == 0) piece = text;
    for (; next < packets && piece.size() < kManifestPieceBytes; ++next) {
      piece += ManifestSeparator(next);
      piece += ManifestEntryJson(EntryOf(written_[next], next));
    }
    if (next == packets) {
      piece += tail;
      ended = true;
    }
    return true;
  });
  staging_.Commit();
  WrittenTrack summary;
  summary.frameWidth = head.frameWidth;
  summary.frameHeight = head.frameHeight;
  summary.packets = packets;
  for (const WrittenEntry& written : written_) summary.bytes += written.byteCount;
  summary.startMs = written_.front().startMs;
  summary.endMs = written_.back().endMs;
  if (manifest != nullptr) {
    *manifest = std::move(described);
    manifest->packets.reserve(packets);
    for (std::size_t index = 0; index < packets; ++index) {
      manifest->packets.push_back(EntryOf(written_[index], index));
    }
  }
  std::vector<WrittenEntry>().swap(written_);
  return summary;
}

Manifest TrackDirectoryWriter::Finish(const EncodedTrack& track, int32_t jobs) {
  CheckWritable(track, directory_);
  NameWritten(track.pictures.size(), jobs, &track);
  Manifest manifest;
  Commit(track, &manifest);
  return manifest;
}

WrittenTrack TrackDirectoryWriter::FinishWritten(const EncodedTrack& head, std::size_t packets,
                                                 int32_t jobs, Manifest* entries) {
  CheckWritable(head, packets, directory_);
  NameWritten(packets, jobs, nullptr);
  return Commit(head, entries);
}

}  // namespace xsub::track
