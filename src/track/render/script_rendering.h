// A prepared script as the pipeline's plan: the timeline cut at every event's start and end,
// each interval an item rendered once by libass with every event active in it, and cut further
// at the frame rate where the picture moves or fades.
#ifndef XSUB_TRACK_RENDER_SCRIPT_RENDERING_H_
#define XSUB_TRACK_RENDER_SCRIPT_RENDERING_H_

#include <memory>
#include <string>

#include "track/pipeline/pipeline.h"
#include "track/render/prepared_script.h"
#include "xsub/track/problem.hpp"
#include "xsub/track/script.hpp"

namespace xsub::track {

// Plans script (prepared with options) at once: its events checked (faults to report), its
// intervals and where each one's picture may change. The intervals of a stretch (a run that
// shares what is shown) continue each other, so that each stretch is drawn whole by one
// renderer, as a player plays it. report must outlive the plan.
std::unique_ptr<PicturePlan> ScriptPlan(PreparedScript script, std::string name,
                                        RenderOptions options, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_SCRIPT_RENDERING_H_
