// Every input the track library reads, chosen by the file's ending from one table, and read or
// converted with one set of options.
#ifndef XSUB_TRACK_INPUTS_HPP_
#define XSUB_TRACK_INPUTS_HPP_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xsub/track/disc.hpp"
#include "xsub/track/encode.hpp"
#include "xsub/track/manifest.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"
#include "xsub/track/script.hpp"
#include "xsub/track/video_fit.hpp"

namespace xsub::track {

enum class InputKind { kSubrip, kAss, kBdnXml, kPgs, kVobSub };

// One row of the table of inputs.
struct InputFormat {
  std::string_view ending;  // lower case, with its dot: ".srt"
  InputKind kind;
  std::string_view name;   // "a SubRip script", how messages call a file of it
  std::string_view label;  // "SubRip", how a summary names its kind
  bool script;             // drawn (needs a frame and takes the script options)
  bool disc;               // a disc's track (takes forcedOnly, and for VobSub the track's choice)
  // The ending of a file read beside it, not given itself (VobSub's picture data), or empty.
  std::string_view companion;
  // The most bytes a file of it may hold (more is refused unread): what a caller reading one
  // from elsewhere, such as standard input, bounds it by.
  uint64_t maxBytes;
};

// Every row, scripts first, in the order messages list them.
std::span<const InputFormat> InputFormats();
// The row of file's ending (case-blind), or null.
const InputFormat* FindInputFormat(const std::filesystem::path& file);
// The row whose companion file's ending file has (case-blind), or null.
const InputFormat* FindCompanionFormat(const std::filesystem::path& file);
// The row of a kind (the first, for a kind of several endings).
const InputFormat& InputFormatOfKind(InputKind kind);
// The row of a script format said by name ("srt", "ass", "ssa"), or null.
const InputFormat* FindScriptFormat(std::string_view name);
// The endings of the rows that pass, as messages list them: ".srt, .ass, .ssa".
std::string ListEndings(bool (*pass)(const InputFormat&) = nullptr,
                        std::string_view separator = ", ");

// Every row as messages name them: "a SubRip script (.srt), ... or a VobSub index (.idx)".
std::string ListInputs();
// Why file is no input: the row it is read beside ("give the .idx beside it"), or the list.
std::string NotAnInput(const std::filesystem::path& file);

// What every input may be read with; each input takes what concerns it.
struct TrackOptions {
  int32_t jobs = 1;  // threads that make, reduce and encode pictures; the bytes are the same
  // Told after each item (an interval of a script, a picture of an image track) is done, with
  // how many are done of how many; calls come one at a time, from any of the jobs' threads.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // The frame the track is made for (0 x 0: the input's own). A script is drawn at it (one is
  // needed, here or in sourceFrame); an image track whose frame differs is resized to it, and
  // one whose input names no frame takes it as its own.
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  // Scripts: the kind (by the ending unless said), and how they are drawn (see RenderOptions).
  ScriptFormat format = ScriptFormat::kByExtension;
  double fps = 25;
  int32_t maxSplitsPerInterval = 250;
  std::vector<std::filesystem::path> fontFiles;
  SubripStyle style;
  bool strict = false;
  // Disc tracks: only the pictures the stream marks as forced; and for VobSub, the track by
  // its index (0 to 31) or its language code, or with neither the .idx's langidx.
  bool forcedOnly = false;
  std::string language;
  int32_t trackIndex = -1;
  // The track fitted to the video it plays with, for every input (see VideoFit): the frame the
  // input's positions are really in (over the one it names; a script is drawn at it), the part
  // of it a cropped video keeps, and the times shifted and retimed.
  std::optional<ScreenFrame> sourceFrame;
  std::optional<VideoCrop> videoCrop;
  int32_t shiftMs = 0;
  std::optional<Fps> fpsFrom;
  std::optional<Fps> fpsTo;
};

// The fit those options ask for, frameWidth x frameHeight its target where given.
VideoFit VideoFitOf(const TrackOptions& options);

// The input's pictures, read whole (for a reducer that needs them all).
Track ReadTrack(const std::filesystem::path& file, const TrackOptions& options, Report& report);
// Each picture made, reduced and encoded on one of the jobs, so that at most one picture a job
// is held as pixels; the same bytes as ReadTrack and EncodeTrack.
EncodedTrack ConvertTrack(const std::filesystem::path& file, const TrackOptions& options,
                          const Reduce& reduce, Report& report);
// ConvertTrack and WriteTrackDirectory in one pass: each packet file is written as soon as the
// pictures before it are done, while later ones are still being made. The same files as the
// two apart, and nothing left when it fails. What it keeps of a packet until the end is a
// small entry for track.json, so it returns the track's summary (ReadTrackDirectory gives the
// entries).
WrittenTrack ConvertTrackToDirectory(const std::filesystem::path& file, const TrackOptions& options,
                                     const Reduce& reduce, const std::filesystem::path& directory,
                                     Report& report);
// The same for a script already read (from standard input, say): name is what messages call
// it, and gives its kind by its ending unless options.format says it. Only scripts are read
// from bytes; an image track has files beside it.
Track ReadTrack(std::span<const uint8_t> bytes, const std::string& name,
                const TrackOptions& options, Report& report);
WrittenTrack ConvertTrackToDirectory(std::span<const uint8_t> bytes, const std::string& name,
                                     const TrackOptions& options, const Reduce& reduce,
                                     const std::filesystem::path& directory, Report& report);

// What an input holds, as xsub info tells it: for a disc's track what SummariseDiscTrack tells;
// for the others the input's frame (0 x 0 for a script, which is drawn for the caller's), one
// stream of its pictures (a script's: the intervals of its timeline), and the problems a
// conversion would leave out. With decodePictures, every picture of an image track is made too
// (on options.jobs threads, none kept), so that the problems are those a conversion meets.
DiscSummary SummariseTrack(const std::filesystem::path& file, const TrackOptions& options,
                           bool decodePictures = false);

// The options a family's own entry points take, from TrackOptions.
RenderOptions RenderOptionsOf(const TrackOptions& options);
DiscReadOptions DiscReadOptionsOf(const TrackOptions& options);

}  // namespace xsub::track

#endif  // XSUB_TRACK_INPUTS_HPP_
