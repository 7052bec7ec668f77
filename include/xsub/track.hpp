// Whole subtitle tracks: a text script (SubRip, ASS/SSA) or an image track (BDN XML) in, timed
// pictures in between, a directory of packets out, and back to an image track.
//
// A track is a list of pictures that do not overlap in time, each shown from its start to its
// end at a position in a frame of a given size. Readers build one (ReadScript, ReadBdnXml);
// EncodeTrack reduces every picture to four colours (through a Reduce given by the caller) and
// encodes it into a packet, or ConvertScript renders, reduces and encodes in one pass; the track
// directory writer puts the packets beside a manifest; the BDN XML writer turns a track
// directory back into PNGs and an XML index.
//
// Failures throw TrackError, whose message names the place: the file, the event number and the
// source line where there is one. With Report::keepGoing, a fault in one event is recorded in
// Report::problems instead and the rest goes on; faults of the whole input still throw.
#ifndef XSUB_TRACK_HPP_
#define XSUB_TRACK_HPP_

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "xsub.hpp"

namespace xsub::track {

// Straight (un-premultiplied) RGBA, four bytes a pixel, rows back to back.
struct RgbaPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
};

// One byte a pixel holding a palette index 0 to 3, rows back to back. Index 0 is transparent;
// indices 1 to 3 show colors[0] to colors[2].
struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::array<Color, 3> colors{};
  // What the reduction could not keep, such as a colour of the picture that no entry shows
  // near: told in Report::notes once an event, at the event's place.
  std::vector<std::string> notes;
};

// Turns a rendered picture into four colours. Called from several threads at once when more
// than one job is asked for, so it must not keep state between calls; it must return a picture
// of the same size. It may take a second argument, the colours of the picture shown just before
// where this one goes on from it (TimedPicture::continuesPrevious), else null: keeping them
// where they still serve keeps colours from drifting between the pictures of a fade or a
// karaoke line. Either kind of callable converts to a Reduce.
class Reduce {
 public:
  using PreviousColors = const std::array<Color, 3>*;

  Reduce() = default;
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Reduce> &&
           std::is_invocable_r_v<IndexedPicture, const F&, const RgbaPicture&>)
      Reduce(F reduce)  // NOLINT: converts as the std::function it once was
      : reduce_([reduce = std::move(reduce)](const RgbaPicture& picture, PreviousColors) {
          return reduce(picture);
        }) {}
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Reduce> &&
           !std::is_invocable_r_v<IndexedPicture, const F&, const RgbaPicture&> &&
           std::is_invocable_r_v<IndexedPicture, const F&, const RgbaPicture&, PreviousColors>)
      Reduce(F reduce)  // NOLINT: as above
      : reduce_(std::move(reduce)) {}

  IndexedPicture operator()(const RgbaPicture& picture, PreviousColors previous = nullptr) const {
    return reduce_(picture, previous);
  }
  explicit operator bool() const { return static_cast<bool>(reduce_); }

 private:
  std::function<IndexedPicture(const RgbaPicture&, PreviousColors)> reduce_;
};

// Where a fault or a picture comes from. event and line are 1-based; 0 means none.
struct Place {
  Place() = default;
  Place(std::string fileName, int32_t eventNumber = 0, int32_t lineNumber = 0)
      : file(std::move(fileName)), event(eventNumber), line(lineNumber) {}

  std::string file;
  int32_t event = 0;
  int32_t line = 0;
};

struct Problem {
  Problem() = default;
  Problem(Place where, std::string what) : place(std::move(where)), message(std::move(what)) {}

  Place place;
  std::string message;
  // "film.srt:12: event 3: the end comes before the start"
  std::string Text() const;
};

class TrackError : public std::runtime_error {
 public:
  explicit TrackError(Problem problem);
  const Problem& problem() const noexcept { return problem_; }

 private:
  Problem problem_;
};

// What a run found beside its result. Notes tell of choices made for the caller (a file read as
// Latin-1, an animation split at the frame rate up to the cap); problems are faults skipped in
// keep-going mode.
struct Report {
  bool keepGoing = false;
  std::vector<Problem> problems;
  std::vector<std::string> notes;

  // Throws TrackError unless keepGoing, in which case it records the problem.
  void Fail(Problem problem);
  void Note(std::string note);
};

struct TimedPicture {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  int32_t left = 0;  // of the picture's top-left pixel in the frame
  int32_t top = 0;
  RgbaPicture picture;
  Place source;  // the first event shown in it
  // Shown from the end of the picture before it in the track, the same events going on (a
  // fade, a move, karaoke): its reduction is given that picture's colours.
  bool continuesPrevious = false;
  // Where the input's own inks fit a packet as they are (a DVD picture of transparent and
  // opaque inks in at most three colours): those indices and colours, encoded without the
  // reducer so that no pixel changes. picture holds the same pixels as RGBA.
  std::optional<IndexedPicture> exact = std::nullopt;
};

// What a BDN XML index tells of its track beside the pictures, kept through a track directory
// so that an export writes it back; empty where the source told nothing.
struct BdnDescription {
  std::string language;     // the Language Code, "eng"
  std::string videoFormat;  // the VideoFormat, "1080i"
};

struct Track {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::vector<TimedPicture> pictures;  // in time order, none overlapping another
  BdnDescription bdn;
};

// The colour reducer of xsub/reduce.hpp as a Reduce. Each picture gets the three colours that
// suit it best: a packet carries its own palette, so nothing is lost by this, and a picture is
// reduced as soon as it is rendered, so the whole track is never held as RGBA. A picture that
// continues the one before keeps that one's colours where they still serve; one whose text,
// box and shadow need more than three colours keeps the text's and notes the rest.
Reduce PictureByPictureReducer();

// Every picture reduced with the same three colours, the best for the track as a whole, so that
// a subtitle's colours cannot shift from one packet to the next; needs every picture of the
// track first. The text colours of the most pictures take entries first; a picture whose colours
// the three cannot hold is noted. Throws TrackError when the track is too large for one
// palette's counts.
Reduce SharedPaletteReducer(const Track& track);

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

// For a program that converts tracks on several jobs: asks the C library's allocator to keep the
// memory the jobs free for their next pictures instead of handing it back to the system at
// once, which costs every job a page fault a page taken again (with 8 jobs, a fifth of the
// time). It sets the whole process's allocator, so the library never calls it by itself; the
// xsub tool does at the start of a conversion. Does nothing where the allocator has no such
// setting.
void KeepFreedMemory();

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

// A picture reduced and encoded, where it shows and where it came from.
struct EncodedPicture {
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  int32_t left = 0;
  int32_t top = 0;
  Place source;
  Packet packet;
};

struct EncodedTrack {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::vector<EncodedPicture> pictures;  // in time order
  BdnDescription bdn;
};

// Reduces and encodes every picture on up to jobs threads. A picture that cannot become a packet
// (its top field too large, a reducer that changed its size) goes to report.Fail and is left out.
EncodedTrack EncodeTrack(const Track& track, const Reduce& reduce, int32_t jobs, Report& report);

// ReadScript and EncodeTrack in one pass: each picture is reduced and encoded on the thread that
// rendered it, so that no more than one picture a job is held as RGBA, whatever the track's
// length. The same bytes as the two apart.
EncodedTrack ConvertScript(const std::filesystem::path& file, const RenderOptions& options,
                           const Reduce& reduce, Report& report);
EncodedTrack ConvertSubrip(std::span<const uint8_t> bytes, const std::string& name,
                           const RenderOptions& options, const Reduce& reduce, Report& report);
EncodedTrack ConvertAss(std::span<const uint8_t> bytes, const std::string& name,
                        const RenderOptions& options, const Reduce& reduce, Report& report);

// A BDN XML index and the PNGs beside it. The frame size comes from its VideoFormat; when that
// names no size known here, from fallbackWidth x fallbackHeight (noted), or it is an error when
// those are 0. A Graphic names a PNG in the index's folder or below it, never through a
// symbolic link, and lies inside the frame.
struct BdnReadOptions {
  int32_t fallbackWidth = 0;
  int32_t fallbackHeight = 0;
  int32_t jobs = 1;  // threads that read PNGs and compose, reduce and encode pictures
  // Told after each picture is encoded by ConvertBdnXml, with how many are done of how many;
  // calls come one at a time, from any of the jobs' threads.
  std::function<void(std::size_t done, std::size_t total)> progress;
};
Track ReadBdnXml(const std::filesystem::path& file, const BdnReadOptions& options, Report& report);

// ReadBdnXml and EncodeTrack in one pass: each picture is composed from its PNGs, reduced and
// encoded on one of the jobs, so that no more than one picture a job is held as RGBA. The same
// bytes as the two apart.
EncodedTrack ConvertBdnXml(const std::filesystem::path& file, const BdnReadOptions& options,
                           const Reduce& reduce, Report& report);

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
  std::vector<Problem> problems;  // what a conversion would leave out
};

// What a disc track holds. With decodePictures, every picture is decoded too (on options.jobs
// threads, none kept), so that the pictures and problems are those a conversion meets;
// without, only the stream's structure is read.
DiscSummary SummariseDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                               bool decodePictures = false);

// One packet of a track directory, as the manifest lists it.
struct PacketEntry {
  std::string file;  // relative to the directory
  uint32_t startMs = 0;
  uint32_t endMs = 0;
  Geometry geometry;
  uint64_t byteCount = 0;
  std::array<Color, 4> palette{};  // index 0 to 3
};

struct Manifest {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  std::vector<PacketEntry> packets;  // in time order
  BdnDescription bdn;
};

inline constexpr const char* kManifestName = "track.json";

// Throws TrackError naming directory as given when it cannot become a new output: it has no
// name, or names "." or "..", its parent folder is missing or cannot be written, or it exists
// and is not an empty directory (or a symbolic link to one). Writing a track or an export checks
// this first; a caller that works long before it writes may check it before starting.
void CheckOutputDirectory(const std::filesystem::path& directory);

// Removes the temporary directories of the outputs this process is writing, for a caller about
// to end the process on a signal; they are removed when the writing ends otherwise.
void RemoveUnfinishedOutputs();

struct DirectoryWriteOptions {
  int32_t jobs = 1;
};

// Writes the packets and track.json into directory, which must not exist or be empty. All is
// written into a temporary directory beside it that is renamed at the end, so a failed or
// interrupted run leaves no half-written track.
// The packet files are written by up to jobs threads.
Manifest WriteTrackDirectory(const EncodedTrack& track, const std::filesystem::path& directory,
                             int32_t jobs = 1);
// EncodeTrack, then the above; nothing is written when a picture fails outside keep-going mode.
Manifest WriteTrackDirectory(const Track& track, const Reduce& reduce,
                             const std::filesystem::path& directory,
                             const DirectoryWriteOptions& options, Report& report);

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

// ConvertBdnXml and the above: the same files as WriteTrackDirectory after it, and nothing
// left when it fails.
Manifest ConvertBdnXmlToDirectory(const std::filesystem::path& file, const BdnReadOptions& options,
                                  const Reduce& reduce, const std::filesystem::path& directory,
                                  Report& report);

// ConvertDiscTrack and WriteTrackDirectory in one pass: each packet file is written as soon as
// the pictures before it are done, while later ones are still decoded, so that the file system's
// time hides behind the decoding. The same files as the two apart, and nothing left when it
// fails.
Manifest ConvertDiscTrackToDirectory(const std::filesystem::path& file,
                                     const DiscReadOptions& options, const Reduce& reduce,
                                     const std::filesystem::path& directory, Report& report);

// How every JSON of this library and of the xsub tool spells a time, "01:02:03.456" as a
// packet's own header does, and a colour, "#0b0b0a".
std::string TimeText(uint32_t ms);
std::string ColorText(const Color& color);

// One thing wrong with a track directory: the file it is about (a packet, or a file that
// track.json does not list), and what is wrong, in words that read after "FILE: ".
struct TrackFault {
  std::size_t packet = 0;  // the manifest's entry, from 1; 0 for a file it does not list
  std::string file;
  std::string message;
};

struct TrackCheck {
  Manifest manifest;
  std::vector<TrackFault> faults;  // entry by entry, then the files not listed
};

// Reads track.json and checks every packet it lists against its entry, the entries before it
// and the frame: missing, not a regular file (a symbolic link is not followed), cut or changed,
// shown at other times or with another picture than the entry says, outside the frame, too
// large to draw. Throws TrackError only when track.json itself cannot be read.
TrackCheck CheckTrackDirectory(const std::filesystem::path& directory);

// What is wrong with the bytes of one packet against its entry (which CheckTrackDirectory holds
// to the frame); empty when nothing is.
std::vector<std::string> PacketFaults(const PacketEntry& entry, std::span<const uint8_t> bytes);

// CheckTrackDirectory, throwing TrackError with the first fault of a listed packet; files that
// track.json does not list are no fault here.
Manifest ReadTrackDirectory(const std::filesystem::path& directory);

struct BdnWriteOptions {
  double fps = 25;
  bool dropFrame = false;  // 29.97 and 59.94 only
  std::string title = "track";
  // Empty for the track's own (from the BDN XML it was converted from), or "und".
  std::string language;
  // Told after each packet is decoded and its PNG written, with how many are done of how many;
  // calls come one at a time.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// Decodes every packet of a track directory into a PNG (index 0 transparent, the packet's
// palette for 1 to 3) and writes them with an index named title + ".xml" into directory, by way
// of a temporary directory like WriteTrackDirectory.
void WriteBdnXml(const std::filesystem::path& trackDirectory,
                 const std::filesystem::path& directory, const BdnWriteOptions& options,
                 Report& report);

}  // namespace xsub::track

#endif  // XSUB_TRACK_HPP_
