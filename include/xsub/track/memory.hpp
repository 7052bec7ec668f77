// How a program that converts on several jobs asks the allocator to keep what they free.
#ifndef XSUB_TRACK_MEMORY_HPP_
#define XSUB_TRACK_MEMORY_HPP_

namespace xsub::track {

// For a program that converts tracks on several jobs: asks the C library's allocator to keep the
// memory the jobs free for their next pictures instead of handing it back to the system at
// once, which costs every job a page fault a page taken again (with 8 jobs, a fifth of the
// time). It sets the whole process's allocator, so the library never calls it by itself; the
// xsub tool does at the start of a conversion. Does nothing where the allocator has no such
// setting.
void KeepFreedMemory();

}  // namespace xsub::track

#endif  // XSUB_TRACK_MEMORY_HPP_
