// The memory the jobs of a run share for their pictures: each job may hold about 40 MB for the
// picture it works on, so that a run costs about the same for any picture size. Where a picture
// of the frame costs more, fewer jobs work at once (8192 x 4320 pictures would otherwise hold a
// quarter of a gigabyte a job).
#ifndef XSUB_TRACK_PIPELINE_MEMORY_BUDGET_H_
#define XSUB_TRACK_PIPELINE_MEMORY_BUDGET_H_

#include <cstdint>

namespace xsub::track {

// What each job may hold at once for the picture it works on, as the README promises.
inline constexpr uint64_t kJobPictureBytes = uint64_t{40} << 20;
// What a picture costs its job a pixel while it is made, reduced and encoded: its indices, its
// RGBA and the reducer's work beside them (measured: 7.3 bytes on 8192 x 4320 PGS pictures).
inline constexpr uint64_t kBytesPerPicturePixel = 8;

// The most that making a picture of width x height costs its job.
uint64_t PictureCost(int64_t width, int64_t height);

// How many of jobs jobs the budget of jobs x kJobPictureBytes lets work at once on items that
// each cost itemBytes: at least one, at most jobs. Every item of a track is charged alike, a
// picture of its whole frame, so a fixed number of jobs keeps to the budget with no job waiting
// on another.
int32_t JobsWithinBudget(int32_t jobs, uint64_t itemBytes);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PIPELINE_MEMORY_BUDGET_H_
