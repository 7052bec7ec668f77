// The one way from an input's pictures to packets.
//
// Shape:
// - A reader turns its input into a PicturePlan: the frame, what the track says of itself
//   (TrackMetadata), a count of items, which items continue the one before, and MakePictures,
//   which makes one item's pictures (an interval rendered, a display set decoded, PNGs composed)
//   on any worker thread. Readers plan; they hold no loop of their own.
// - EncodePlanned runs the items on the jobs' threads. Items that continue the one before go
//   to the same job after it (a chain), so that a reducer given the colours of the picture
//   before sees the same ones for any job count. Each picture goes through the frame rules
//   (frame_rules.h: one ordered list of stages, the only place a rule of the frame is written),
//   then the reducer and the encoder, on the thread that made it. Progress is told once an item.
// - The packets go in time order to a PacketSink as soon as every item before them is done:
//   MemorySink keeps them (an EncodedTrack), DirectorySink writes them (a track directory), so
//   that the file system's time hides behind the work of the jobs.
// - CollectPlanned runs the same items and stages, and keeps the pictures as RGBA instead (a
//   Track, for a reducer that needs the whole track first).
//
// A new input format is a folder that makes a PicturePlan, and a row in track/inputs.cc.
// A new stage (resize, crop, shift, retime) is a function in frame_rules.cc and an entry in
// its list; what it needs from the caller goes into FrameOptions.
#ifndef XSUB_TRACK_PIPELINE_PIPELINE_H_
#define XSUB_TRACK_PIPELINE_PIPELINE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "track/pipeline/frame_rules.h"
#include "xsub/track/encode.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

using Progress = std::function<void(std::size_t done, std::size_t total)>;

// What an input tells of its track beside the pictures, carried to the track's manifest.
struct TrackMetadata {
  std::string language;  // as the input names it ("fr", "fra"), empty where it names none
  BdnDescription bdn;
};

// Where an item's pictures go, in time order, on the thread that makes them.
class PictureOut {
 public:
  virtual ~PictureOut() = default;
  // A picture the maker does not need afterwards: the frame rules may change it in place.
  virtual void Take(TimedPicture&& picture) = 0;
  // A picture the maker keeps (a track held whole): copied only where a stage changes it.
  virtual void Take(const TimedPicture& picture) = 0;
  // A fault of this item alone (a damaged picture): told in time order with the others, and
  // in keep-going mode the item is left out while the rest goes on.
  virtual void Fail(Problem problem) = 0;
  // Whether a picture may come as palette indices alone, its RGBA never drawn (see
  // RgbaPicture::paletted): where nothing but a reducer that takes them reads its pixels.
  virtual bool TakesPaletted() const { return false; }
};

// When an item shows, from its first picture's start to its last's end, and whether the input
// marks it as forced: known from the plan alone, before any picture is made.
struct ItemSpan {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  bool forced = false;
};

class PicturePlan {
 public:
  virtual ~PicturePlan() = default;

  virtual int32_t FrameWidth() const = 0;
  virtual int32_t FrameHeight() const = 0;
  virtual TrackMetadata Metadata() const { return {}; }

  virtual std::size_t ItemCount() const = 0;
  // Item is made after item - 1, on the same job, its first picture continuing that one's last.
  virtual bool ContinuesPrevious(std::size_t item) const = 0;
  // At most how many pictures the items make together; the item count where each makes one.
  virtual std::size_t MostPictures() const { return ItemCount(); }
  // What each worker holds for the whole run beside the picture it works on (a renderer's own
  // copy of a script's header and the fonts attached to it), charged to its job like a picture.
  virtual uint64_t WorkerBytes() const { return 0; }
  virtual ItemSpan SpanOf(std::size_t item) const = 0;

  // Called before the first item with the number of workers that will run (so that a plan can
  // keep state a worker: a renderer), and once all are done: a plan tells its own notes then,
  // before the pictures' faults and notes are told.
  virtual void Start(std::size_t /*workers*/) {}
  virtual void Finish(Report& /*report*/) {}

  // Makes item's pictures into out, in time order, on worker (0 to workers - 1). Throwing
  // stops the whole run; a fault of the item alone goes to out.Fail.
  virtual void MakePictures(std::size_t item, std::size_t worker, PictureOut& out) = 0;
};

// Where packets go as soon as every one before them is known.
class PacketSink {
 public:
  virtual ~PacketSink() = default;
  // Whether packets can go before the end for a track of at most mostPackets; asked once,
  // before the first packet.
  virtual bool Streams(std::size_t /*mostPackets*/) { return false; }
  // Packet index (in time order) of picture; the sink may take its bytes.
  virtual void Stream(std::size_t /*index*/, EncodedPicture& /*picture*/) {}
};

// Keeps every packet: EncodePlanned's result is the whole track.
class MemorySink final : public PacketSink {};

// Makes plan's pictures on up to jobs threads, passes each through the frame rules, reduces
// (unless exact) and encodes it, streams the packets into sink and returns the track, which
// holds the packets of a sink that does not stream (of one that does, none). Faults of single
// pictures go to report.Fail in time order. What an item's pictures leave is let go as soon as
// every item before it is done, so that a run holds no more a packet streamed than the sink
// keeps.
EncodedTrack EncodePlanned(PicturePlan& plan, const Reduce& reduce, int32_t jobs,
                           const Progress& progress, PacketSink& sink, Report& report,
                           const FrameOptions& frame = {});

// Which items make their pictures without a fault of their own, each made on one of jobs
// threads and let go at once; the faults go to report in time order (what a conversion would
// meet, for a summary).
std::vector<bool> CheckPlanned(PicturePlan& plan, int32_t jobs, Report& report);

// The same items and frame rules, the pictures kept as RGBA (exact pictures painted).
Track CollectPlanned(PicturePlan& plan, int32_t jobs, const Progress& progress, Report& report,
                     const FrameOptions& frame = {});

}  // namespace xsub::track

#endif  // XSUB_TRACK_PIPELINE_PIPELINE_H_
