// Disc image tracks in: a Blu-ray PGS stream (.sup) or a DVD VobSub track (an .idx with the .sub
// of its name beside it), read into timed pictures, converted into packets, or summed up.
#ifndef XSUB_TRACK_DISC_HPP_
#define XSUB_TRACK_DISC_HPP_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "xsub/track/encode.hpp"
#include "xsub/track/manifest.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

// A disc's image track: a Blu-ray PGS stream (.sup) or a DVD VobSub track (an .idx with the
// .sub of the same name beside it). Pictures are shown as the stream shows them; one that is
// damaged (cut short, referring to what was never defined, its run-length code overrunning its
// object or field, its time going back) is told at its byte offset and time, and left out in
// keep-going mode. A picture that nothing ends is shown until the next one starts, at most
// 10 seconds.
struct DiscReadOptions {
  // The frame where the stream names none (a PGS composition of 0 x 0, an .idx without size:).
  int32_t fallbackWidth = 0;
  int32_t fallbackHeight = 0;
  // The frame in place of the one the stream names, where that one is wrong (an .idx that says
  // 720x576 in front of HD pictures); 0 x 0 for the stream's own.
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  // VobSub: the track by its index (0 to 31) or by its language code; with neither, the .idx's
  // langidx.
  int32_t trackIndex = -1;
  std::string language;
  // Only what the stream marks as forced (PGS objects, VobSub forced starts).
  bool forcedOnly = false;
  int32_t jobs = 1;
  // Told after each picture is done, with how many are done of how many; one call at a time.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// Every picture decoded (RGBA, and exact indices where the inks allow).
Track ReadDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                    Report& report);
// Each picture decoded, reduced (unless exact) and encoded on one of options.jobs threads, so
// that at most one picture a job is held decoded. The same bytes as ReadDiscTrack then
// EncodeTrack.
EncodedTrack ConvertDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                              const Reduce& reduce, Report& report);

struct DiscStreamSummary {
  int32_t index = 0;     // VobSub's track index; 0 for PGS
  std::string language;  // VobSub's language code; empty for PGS
  std::size_t pictures = 0;
  std::size_t forced = 0;
  uint32_t startMs = 0;  // of the first picture, and the end of the last
  uint32_t endMs = 0;
};

struct DiscSummary {
  std::string kind;  // "PGS" or "VobSub"
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::vector<DiscStreamSummary> streams;
  ProblemList problems;  // what a conversion would leave out
};

// What a disc track holds. With decodePictures, every picture is decoded too (on options.jobs
// threads, none kept), so that the pictures and problems are those a conversion meets;
// without, only the stream's structure is read.
DiscSummary SummariseDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                               bool decodePictures = false);

// ConvertDiscTrack and WriteTrackDirectory in one pass: each packet file is written as soon as
// the pictures before it are done, while later ones are still decoded, so that the file system's
// time hides behind the decoding. The same files as the two apart, and nothing left when it
// fails.
Manifest ConvertDiscTrackToDirectory(const std::filesystem::path& file,
                                     const DiscReadOptions& options, const Reduce& reduce,
                                     const std::filesystem::path& directory, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_DISC_HPP_
