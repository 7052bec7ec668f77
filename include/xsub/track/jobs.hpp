// How many jobs a conversion runs when its caller names none: the one default of the xsub tool's
// --jobs and the Python module's jobs=None.
#ifndef XSUB_TRACK_JOBS_HPP_
#define XSUB_TRACK_JOBS_HPP_

#include <cstdint>

namespace xsub::track {

// The most jobs a conversion is given, by name or by default.
inline constexpr int32_t kMostJobs = 256;

// One job for each processor this process may run on: its CPU affinity (as taskset or a
// container's CPU set limits it), not every processor of the machine; 1 to kMostJobs. Given the
// frame the pictures are made for, no more than the jobs' memory budget holds pictures of it
// (JobsForFrame); a conversion holds to that budget by itself whatever it is given, and starts
// no more jobs than it has pictures (or intervals) to make. The output is the same bytes for any
// number of jobs.
int32_t DefaultJobs(int32_t frameWidth = 0, int32_t frameHeight = 0);

}  // namespace xsub::track

#endif  // XSUB_TRACK_JOBS_HPP_
