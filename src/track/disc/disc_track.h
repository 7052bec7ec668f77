// Disc image tracks (PGS, VobSub) as the pipeline's plans: the stream read and planned by its
// reader, each picture an item decoded on a worker.
#ifndef XSUB_TRACK_DISC_DISC_TRACK_H_
#define XSUB_TRACK_DISC_DISC_TRACK_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "track/pipeline/pipeline.h"
#include "track/stream/disc_stream.h"
#include "track/vobsub/vobsub_index.h"
#include "xsub/track.hpp"

namespace xsub::track {

// The plan of a planned stream: a picture an item, a fade's steps chained.
std::unique_ptr<PicturePlan> DiscPlan(DiscTrack disc);

// The stream of a PGS file, and of a VobSub index with the .sub beside it (the track chosen by
// options), refused when it holds no picture.
DiscTrack ReadPgsFile(const std::filesystem::path& file, const DiscReadOptions& options,
                      Report& report);
DiscTrack ReadVobSubFile(const std::filesystem::path& file, const DiscReadOptions& options,
                         Report& report);

// A VobSub index and the picture data of its name beside it, read and parsed.
struct VobSubFiles {
  VobSubIndex index;
  std::vector<uint8_t> sub;
  std::string subName;
};
VobSubFiles ReadVobSubFiles(const std::filesystem::path& idx, Report& report);

// What a disc track holds (see SummariseDiscTrack).
DiscSummary SummarisePgsFile(const std::filesystem::path& file, const DiscReadOptions& options,
                             bool decodePictures);
DiscSummary SummariseVobSubFile(const std::filesystem::path& file, const DiscReadOptions& options,
                                bool decodePictures);

// Every picture decoded into a Track (RGBA, and the exact indices where there are some).
Track DecodeDiscTrack(const DiscTrack& disc, int32_t jobs, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_DISC_DISC_TRACK_H_
