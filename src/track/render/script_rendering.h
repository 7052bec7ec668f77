// A prepared script rendered: the timeline cut at every event's start and end, each interval
// rendered once by libass with every event active in it, and cut further at the frame rate
// where the picture moves or fades.
#ifndef XSUB_TRACK_RENDER_SCRIPT_RENDERING_H_
#define XSUB_TRACK_RENDER_SCRIPT_RENDERING_H_

#include <string>

#include "track/render/interval_sinks.h"
#include "track/render/prepared_script.h"
#include "xsub/track/problem.hpp"
#include "xsub/track/script.hpp"

namespace xsub::track {

// Renders every interval of script on options.jobs threads, handing its pictures to sink on
// the thread that rendered them. options are those the script was prepared with.
void RenderScript(const PreparedScript& script, const std::string& name,
                  const RenderOptions& options, Report& report, IntervalSink& sink);

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_SCRIPT_RENDERING_H_
