// A script read and checked, made ready for libass: the text libass reads, with what it cannot
// tell (where each event came from, the exact times of SubRip events). The render options are
// checked here, once a call, before anything is read.
#ifndef XSUB_TRACK_RENDER_PREPARED_SCRIPT_H_
#define XSUB_TRACK_RENDER_PREPARED_SCRIPT_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "xsub/track/problem.hpp"
#include "xsub/track/script.hpp"

namespace xsub::track {

struct EventTimes {
  int64_t startMs;
  int64_t durationMs;
};

// A script ready for libass, with what libass cannot tell: where each event came from, and the
// exact times of events whose text form would round them.
struct PreparedScript {
  std::string text;
  std::vector<Place> places;
  // Where each event's text starts in the script's file, paired with places, where the text
  // is the file's own bytes (an ASS or SSA script read as UTF-8); else empty.
  std::vector<uint64_t> textBytes;
  // What reading it chose for the caller (read as Latin-1, say), told once the script converts:
  // a script refused says why in one line.
  std::vector<std::string> notes;
  std::optional<std::vector<EventTimes>> exactTimes;
  std::optional<std::string> family;  // of the one style of a SubRip script
};

PreparedScript PrepareSubrip(std::span<const uint8_t> bytes, const std::string& name,
                             const RenderOptions& options, Report& report);
PreparedScript PrepareAss(std::span<const uint8_t> bytes, const std::string& name,
                          const RenderOptions& options, Report& report);
// Of format, kSubrip or kAss (which reads SSA as well).
PreparedScript PrepareBytes(std::span<const uint8_t> bytes, const std::string& name,
                            ScriptFormat format, const RenderOptions& options, Report& report);
PreparedScript PrepareFile(const std::filesystem::path& file, ScriptFormat format,
                           const RenderOptions& options, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_RENDER_PREPARED_SCRIPT_H_
