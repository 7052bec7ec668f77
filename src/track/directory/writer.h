// A track directory being written: the packet files go into a temporary directory as they come,
// in any order and from any thread, and the manifest and the rename come at the end, so that a
// failed or interrupted run leaves no half-written track.
#ifndef XSUB_TRACK_DIRECTORY_WRITER_H_
#define XSUB_TRACK_DIRECTORY_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "track/directory/output.h"
#include "xsub/track.hpp"

namespace xsub::track {

// Packet files are named by their place in time order, all with as many digits as the count of
// packets needs (five at least), so that they sort as text too.
int PacketNameDigits(std::size_t packetCount);

// Throws TrackError when track cannot make a track directory: no frame size, or no packet.
void CheckWritable(const EncodedTrack& track, const std::filesystem::path& directory);

class TrackDirectoryWriter {
 public:
  // Makes the temporary directory; throws TrackError when directory exists and is not empty.
  explicit TrackDirectoryWriter(const std::filesystem::path& directory);

  // Writes the packet of picture, which will be index in time order, named with digits digits,
  // and keeps its manifest entry: the caller may free the packet's bytes once this returns.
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

 private:
  struct Written {
    int digits = 0;  // 0 for none
    PacketEntry entry;
  };

  // Throws TrackError where info and export would refuse the track (manifest.h's caps).
  void RefuseBeyondCaps(std::size_t packets, uint64_t jsonBytes) const;
  static PacketEntry EntryOf(const EncodedPicture& picture, std::size_t index, int digits);
  std::optional<PacketEntry> WrittenEntry(std::size_t index, int digits);

  std::filesystem::path directory_;
  StagingDirectory staging_;
  std::mutex lock_;
  std::vector<Written> written_;  // by index
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_DIRECTORY_WRITER_H_
