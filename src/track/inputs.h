// The table of inputs' inner half: the plan of a file (or of a script's bytes) by its row, and
// a plan run into each kind of result. The family entry points (ReadScript, ConvertBdnXml, ...)
// are these with their own options.
#ifndef XSUB_TRACK_INPUTS_H_
#define XSUB_TRACK_INPUTS_H_

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "track/pipeline/pipeline.h"
#include "xsub/track.hpp"

namespace xsub::track {

// The row of file, by options.format for a script said so, else by its ending; throws
// TrackError naming file when no row reads it.
const InputFormat& InputFormatOf(const std::filesystem::path& file, const TrackOptions& options);

// The row of a kind (the first, for a kind of several endings).
const InputFormat& InputFormatOfKind(InputKind kind);

std::unique_ptr<PicturePlan> MakePlan(const InputFormat& format, const std::filesystem::path& file,
                                      const TrackOptions& options, Report& report);
// A script's bytes; format must be a script's row.
std::unique_ptr<PicturePlan> MakePlan(const InputFormat& format, std::span<const uint8_t> bytes,
                                      const std::string& name, const TrackOptions& options,
                                      Report& report);

Track ReadPlanned(PicturePlan& plan, const TrackOptions& options, Report& report);
EncodedTrack ConvertPlanned(PicturePlan& plan, const TrackOptions& options, const Reduce& reduce,
                            Report& report);
// directory is made (empty, beside its final place) before any picture.
Manifest ConvertPlannedToDirectory(PicturePlan& plan, const TrackOptions& options,
                                   const Reduce& reduce, const std::filesystem::path& directory,
                                   Report& report);

TrackOptions TrackOptionsOf(const RenderOptions& options);
TrackOptions TrackOptionsOf(const BdnReadOptions& options);
TrackOptions TrackOptionsOf(const DiscReadOptions& options);
BdnReadOptions BdnReadOptionsOf(const TrackOptions& options);

}  // namespace xsub::track

#endif  // XSUB_TRACK_INPUTS_H_
