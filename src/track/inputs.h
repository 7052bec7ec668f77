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

std::unique_ptr<PicturePlan> MakePlan(const InputFormat& format, const std::filesystem::path& file,
                                      const TrackOptions& options, Report& report);
// A script's bytes; format must be a script's row.
std::unique_ptr<PicturePlan> MakePlan(const InputFormat& format, std::span<const uint8_t> bytes,
                                      const std::string& name, const TrackOptions& options,
                                      Report& report);

// frame is what the frame rules are asked for: the fit of options for the table's own entry
// points; nothing for the families', whose frame options only stand in where an input names no
// frame.
Track ReadPlanned(PicturePlan& plan, const TrackOptions& options, Report& report,
                  const FrameOptions& frame = {});
EncodedTrack ConvertPlanned(PicturePlan& plan, const TrackOptions& options, const Reduce& reduce,
                            Report& report, const FrameOptions& frame = {});
// directory is made (empty, beside its final place) before any picture. Each packet's entry
// goes into entries where given (a long track's cost about 100 bytes a packet).
WrittenTrack ConvertPlannedToDirectory(PicturePlan& plan, const TrackOptions& options,
                                       const Reduce& reduce, const std::filesystem::path& directory,
                                       Report& report, const FrameOptions& frame = {},
                                       Manifest* entries = nullptr);

TrackOptions TrackOptionsOf(const RenderOptions& options);
TrackOptions TrackOptionsOf(const BdnReadOptions& options);
TrackOptions TrackOptionsOf(const DiscReadOptions& options);
BdnReadOptions BdnReadOptionsOf(const TrackOptions& options);

}  // namespace xsub::track

#endif  // XSUB_TRACK_INPUTS_H_
