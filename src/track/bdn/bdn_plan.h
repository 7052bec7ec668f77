// BDN XML as the pipeline's plan: the index checked and its PNGs read once, the timeline of its
// graphics cut into intervals, and each interval composed from its PNGs when the pipeline asks.
#ifndef XSUB_TRACK_BDN_BDN_PLAN_H_
#define XSUB_TRACK_BDN_BDN_PLAN_H_

#include <filesystem>
#include <memory>

#include "track/pipeline/pipeline.h"
#include "xsub/track.hpp"

namespace xsub::track {

std::unique_ptr<PicturePlan> BdnXmlFilePlan(const std::filesystem::path& file,
                                            const BdnReadOptions& options, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_BDN_BDN_PLAN_H_
