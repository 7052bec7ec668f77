// How a program that converts on several jobs asks the allocator to keep what they free.
#ifndef XSUB_TRACK_MEMORY_HPP_
#define XSUB_TRACK_MEMORY_HPP_

#include <cstdint>

namespace xsub::track {

// How many of jobs jobs convert at once pictures of a frame of width x height: the jobs share
// about 40 MB each for the picture they work on, so that large pictures (an 8192 x 4320 one
// takes some 280 MB) run on fewer at a time. At least one, at most jobs; a conversion holds to
// it by itself, and a program choosing how many jobs to start may ask it first.
int32_t JobsForFrame(int32_t jobs, int32_t width, int32_t height);

// For a program that converts tracks on several jobs: asks the C library's allocator to keep the
// memory the jobs free for their next pictures instead of handing it back to the system at
// once, which costs every job a page fault a page taken again (with 8 jobs, a fifth of the
// time). It sets the whole process's allocator, so the library never calls it by itself; the
// xsub tool does at the start of a conversion. Does nothing where the allocator has no such
// setting.
void KeepFreedMemory();

}  // namespace xsub::track

#endif  // XSUB_TRACK_MEMORY_HPP_
