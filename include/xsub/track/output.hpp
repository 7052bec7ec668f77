// The directories the library writes into: checked before any work, and never left half written.
#ifndef XSUB_TRACK_OUTPUT_HPP_
#define XSUB_TRACK_OUTPUT_HPP_

#include <filesystem>

namespace xsub::track {

// Throws TrackError naming directory as given when it cannot become a new output: it has no
// name, or names "." or "..", its parent folder is missing or cannot be written, or it exists
// and is not an empty directory (or a symbolic link to one). Writing a track or an export checks
// this first; a caller that works long before it writes may check it before starting.
void CheckOutputDirectory(const std::filesystem::path& directory);

// Removes the temporary directories of the outputs this process is writing, for a caller about
// to end the process on a signal; they are removed when the writing ends otherwise.
void RemoveUnfinishedOutputs();

}  // namespace xsub::track

#endif  // XSUB_TRACK_OUTPUT_HPP_
