// Where the pictures of a script go as they are rendered: kept as RGBA for a Track, or reduced
// and encoded on the spot (and, given a writer, written) for an EncodedTrack.
#ifndef XSUB_TRACK_RENDER_INTERVAL_SINKS_H_
#define XSUB_TRACK_RENDER_INTERVAL_SINKS_H_

#include <cstddef>
#include <mutex>
#include <vector>

#include "track/directory/writer.h"
#include "track/picture/picture_encoder.h"
#include "xsub/track/encode.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"
#include "xsub/track/script.hpp"

namespace xsub::track {

// Take for each picture of an interval in time order, then Done, all on the worker thread that
// renders the interval. An animated interval makes hundreds of pictures, so none waits for the
// others as RGBA.
class IntervalSink {
 public:
  virtual ~IntervalSink() = default;
  // mostPictures bounds the pictures that the intervals can give.
  virtual void Begin(std::size_t intervalCount, std::size_t mostPictures) = 0;
  virtual void Take(std::size_t interval, TimedPicture&& picture) = 0;
  virtual void Done(std::size_t interval) = 0;
};

class TrackSink final : public IntervalSink {
 public:
  void Begin(std::size_t intervalCount, std::size_t mostPictures) override;
  void Take(std::size_t interval, TimedPicture&& picture) override;
  void Done(std::size_t) override {}
  Track Finish(const RenderOptions& options);

 private:
  std::vector<std::vector<TimedPicture>> intervals_;
};

// Reduces and encodes each picture where it was rendered and keeps only the packet. Given a
// writer, it writes each packet as soon as every interval before its own is done, which fixes
// its place in time order, while the later ones are still being rendered.
class EncodingSink final : public IntervalSink {
 public:
  EncodingSink(const Reduce& reduce, TrackDirectoryWriter* writer)
      : reduce_(reduce), writer_(writer) {}

  void Begin(std::size_t intervalCount, std::size_t mostPictures) override;
  void Take(std::size_t interval, TimedPicture&& picture) override;
  void Done(std::size_t interval) override;
  EncodedTrack Finish(const RenderOptions& options, Report& report);

 private:
  const Reduce& reduce_;
  TrackDirectoryWriter* const writer_;
  int streamDigits_ = 0;  // 0 while packets wait for the end
  std::mutex lock_;
  std::vector<std::vector<PictureOutcome>> intervals_;
  std::vector<bool> done_;
  std::size_t nextInterval_ = 0;  // the first not done
  std::size_t nextPacket_ = 0;    // the index in time order of the next packet written
};

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_INTERVAL_SINKS_H_
