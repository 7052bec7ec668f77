// A track directory being written: the packet files go into a temporary directory as they come,
// in any order and from any thread, and the manifest and the rename come at the end, so that a
// failed or interrupted run leaves no half-written track.
#ifndef XSUB_TRACK_DIRECTORY_WRITER_H_
#define XSUB_TRACK_DIRECTORY_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "track/directory/manifest.h"
#include "track/directory/output.h"
#include "xsub/track.hpp"

namespace xsub::track {

// Packet files are named by their place in time order, all with as many digits as the count of
// packets needs (five at least), so that they sort as text too.
int PacketNameDigits(std::size_t packetCount);

// Throws TrackError when track cannot make a track directory: no frame size, or no packet (of
// its pictures, or of the packets given where they went into the directory as they came).
void CheckWritable(const EncodedTrack& track, const std::filesystem::path& directory);
void CheckWritable(const EncodedTrack& track, std::size_t packets,
                   const std::filesystem::path& directory);

// What the manifest tells of a packet written, but its file name (its index and digits make it):
// kept for every packet until the end, so kept small.
struct WrittenEntry {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  int32_t left = 0;
  int32_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t digits = 0;  // 0 for none written
  bool forced = false;
  std::array<Color, 4> palette{};
  uint64_t byteCount = 0;
};

class TrackDirectoryWriter {
 public:
  // Makes the temporary directory; throws TrackError when directory exists and is not empty.
  // maxManifestBytes is smaller only in tests.
  explicit TrackDirectoryWriter(const std::filesystem::path& directory,
                                uint64_t maxManifestBytes = kMaxManifestBytes);

  // Writes the packet of picture, which will be index in time order, named with digits digits,
  // and keeps its manifest entry: the caller may free the packet's bytes once this returns.
  // Refuses the track as soon as the entries written pass what track.json may hold.
  // Callers from several threads write different indices. A packet named with more digits than
  // the final count needs (written while only a bound of the count was known) is renamed by
  // Finish.
  void WritePacket(std::size_t index, int digits, const EncodedPicture& picture);

  // Writes the packets not written yet (on up to jobs threads) and track.json, and moves the
  // track into place; refuses a track that info and export would refuse for its size. The pictures
  // written before need only their place in track; their packets may be empty. Throws TrackError
  // (and leaves nothing) when the track cannot be written or does not match the packets written
  // before.
  Manifest Finish(const EncodedTrack& track, int32_t jobs);
  // The same where every one of packets packets was written before (head holds the track's
  // frame and what it tells of itself, and no picture): what the caller learns is the track's
  // summary, so that nothing but the small entries above is kept a packet; every entry goes
  // into entries where given.
  WrittenTrack FinishWritten(const EncodedTrack& head, std::size_t packets, int32_t jobs,
                             Manifest* entries = nullptr);

 private:
  // Throws TrackError unless exactly the first packets indices can be named (written, or about
  // to be: those not written yet must be in track); names them all with their final digits.
  void NameWritten(std::size_t packets, int32_t jobs, const EncodedTrack* unwritten);
  // track.json of the entries written and head's description of the track, then the track
  // moved into place; the entries then go into manifest where asked, and are let go.
  WrittenTrack Commit(const EncodedTrack& head, Manifest* manifest);
  // Throws TrackError where info and export would refuse the track (manifest.h's caps).
  void RefuseBeyondCaps(std::size_t packets, uint64_t jsonBytes) const;
  // Names index's file with digits where it was written with others; false when it was not
  // written.
  bool RenameWritten(std::size_t index, int digits);

  std::filesystem::path directory_;
  uint64_t maxManifestBytes_;
  StagingDirectory staging_;
  std::mutex lock_;
  std::vector<WrittenEntry> written_;  // by index
  // The bytes of track.json the entries written take at least, whatever digits their names
  // end with.
  uint64_t entryBytes_ = 0;
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_DIRECTORY_WRITER_H_
