// The pipeline's packets written into a track directory as they come.
#ifndef XSUB_TRACK_PIPELINE_DIRECTORY_SINK_H_
#define XSUB_TRACK_PIPELINE_DIRECTORY_SINK_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "track/directory/writer.h"
#include "track/pipeline/pipeline.h"

namespace xsub::track {

// Made before the work, so that an output that cannot be written costs none of it. A packet's
// bytes go as soon as it is written: a long track would otherwise hold every packet until the
// end.
class DirectorySink final : public PacketSink {
 public:
  explicit DirectorySink(const std::filesystem::path& directory) : writer_(directory) {}

  // Named for the bound, as the final count is known only at the end: the writer renames them
  // then should the count need fewer digits.
  bool Streams(std::size_t mostPackets) override {
    digits_ = PacketNameDigits(mostPackets);
    return true;
  }
  void Stream(std::size_t index, EncodedPicture& picture) override {
    writer_.WritePacket(index, digits_, picture);
    picture.packet = Packet();
    streamed_.fetch_add(1, std::memory_order_relaxed);
  }
  // track.json and the track moved into place, once EncodePlanned has returned head (which
  // holds no picture, as every packet came here); each packet's entry into entries where given.
  WrittenTrack Finish(const EncodedTrack& head, int32_t jobs, Manifest* entries = nullptr) {
    return writer_.FinishWritten(head, streamed_.load(), jobs, entries);
  }

 private:
  TrackDirectoryWriter writer_;
  int digits_ = 0;
  std::atomic<std::size_t> streamed_{0};
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_PIPELINE_DIRECTORY_SINK_H_
