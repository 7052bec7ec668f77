// Text scripts (SubRip, ASS/SSA) rendered into pictures, or rendered, reduced and encoded in one
// pass, into memory or straight into a track directory.
#ifndef XSUB_TRACK_SCRIPT_HPP_
#define XSUB_TRACK_SCRIPT_HPP_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "xsub/track/encode.hpp"
#include "xsub/track/manifest.hpp"
#include "xsub/track/picture.hpp"
#include "xsub/track/problem.hpp"

namespace xsub::track {

// ABGR as in ASS scripts would be confusing here: colours are plain RGB with an opacity.
struct StyleColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;  // 255 is opaque
};

// How SubRip text is drawn; sizes are in pixels of a frame whose height is referenceHeight, so
// that one style suits every frame size.
struct SubripStyle {
  std::string fontName = "DejaVu Sans";
  double fontSize = 56;
  double outline = 3;
  double shadow = 0;
  bool bold = false;
  StyleColor primary{255, 255, 255, 255};
  StyleColor outlineColor{0, 0, 0, 255};
  StyleColor shadowColor{0, 0, 0, 128};
  double marginLeft = 96;
  double marginRight = 96;
  double marginVertical = 54;
  double referenceHeight = 1080;
};

// The range a number of SubripStyle may take, both ends included; every face takes its ranges
// from here, and CheckStyle refuses a style outside them.
struct StyleRange {
  double least;
  double most;
};
inline constexpr StyleRange kFontSizeRange{1, 1000};
inline constexpr StyleRange kOutlineRange{0, 100};  // the outline's and the shadow's width
inline constexpr StyleRange kMarginRange{0, 10000};

// Throws TrackError, at name (the script's), for a style a SubRip script cannot be drawn with: a
// font name that is empty or holds a comma or a control character, a reference height that is
// not above 0, or a number that is not finite or is outside its range above.
void CheckStyle(const SubripStyle& style, const std::string& name);

// The kind of a script. By its name's extension (.srt, .ass, .ssa) unless said; kAss reads SSA
// scripts as well.
enum class ScriptFormat { kByExtension, kSubrip, kAss };

struct RenderOptions {
  ScriptFormat format = ScriptFormat::kByExtension;
  int32_t frameWidth = 1920;
  int32_t frameHeight = 1080;
  // Where the picture changes inside an interval (fades, moves, karaoke), it is split at this rate.
  double fps = 25;
  // Splits of one interval beyond this many keep the last picture to the interval's end (noted).
  int32_t maxSplitsPerInterval = 250;
  // Font files (TrueType, OpenType) to use beside the system's; the first is also the fallback.
  std::vector<std::filesystem::path> fontFiles;
  SubripStyle style;
  // SubRip markup that is not drawn (a tag such as <span>, an override tag other than the
  // position codes, \i \b \u \s and \c) fails its event instead of being left out with a note.
  bool strict = false;
  int32_t jobs = 1;
  // Told after each interval of the timeline is done (rendered, and encoded when converting),
  // with how many are done of how many; calls come one at a time, from any of the jobs' threads.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// Reads a script of options.format (by default, by its extension), renders it and returns its
// pictures.
Track ReadScript(const std::filesystem::path& file, const RenderOptions& options, Report& report);
// The same for a script already read (from standard input, say); name is what messages call it,
// and gives the format by its extension when options.format does not.
Track ReadScript(std::span<const uint8_t> bytes, const std::string& name,
                 const RenderOptions& options, Report& report);
Track RenderSubrip(std::span<const uint8_t> bytes, const std::string& name,
                   const RenderOptions& options, Report& report);
Track RenderAss(std::span<const uint8_t> bytes, const std::string& name,
                const RenderOptions& options, Report& report);

// ReadScript and EncodeTrack in one pass: each picture is reduced and encoded on the thread that
// rendered it, so that no more than one picture a job is held as RGBA, whatever the track's
// length. The same bytes as the two apart.
EncodedTrack ConvertScript(const std::filesystem::path& file, const RenderOptions& options,
                           const Reduce& reduce, Report& report);
EncodedTrack ConvertSubrip(std::span<const uint8_t> bytes, const std::string& name,
                           const RenderOptions& options, const Reduce& reduce, Report& report);
EncodedTrack ConvertAss(std::span<const uint8_t> bytes, const std::string& name,
                        const RenderOptions& options, const Reduce& reduce, Report& report);

// ConvertScript and the above in one pass: each packet file is written as soon as the pictures
// before it are known, while later ones are still being rendered, so that the file system's
// time hides behind the rendering's. The same files as the two apart, and like them it leaves
// nothing when it fails.
Manifest ConvertScriptToDirectory(const std::filesystem::path& file, const RenderOptions& options,
                                  const Reduce& reduce, const std::filesystem::path& directory,
                                  Report& report);
// The same for a script already read, named and of a format as for ReadScript above.
Manifest ConvertScriptToDirectory(std::span<const uint8_t> bytes, const std::string& name,
                                  const RenderOptions& options, const Reduce& reduce,
                                  const std::filesystem::path& directory, Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_SCRIPT_HPP_
