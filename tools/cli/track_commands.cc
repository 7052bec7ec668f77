#include "cli/track_commands.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "cli/arguments.h"
#include "cli/files.h"
#include "cli/interrupted_output.h"
#include "cli/progress_bar.h"
#include "cli/text_escape.h"
#include "cli/tool_error.h"
#include "cli/track_options.h"
#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;

enum class InputKind { kScript, kBdnXml, kDisc };

std::string LowerCaseExtension(const std::string& input) {
  std::string extension = fs::path(input).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// The library's bound for a script file, kept for one read from standard input too.
constexpr uint64_t kMaxScriptBytes = uint64_t{64} << 20;
constexpr char kStandardInputName[] = "standard input";

bool IsStandardInput(const ConvertOptions& options) { return options.input == "-"; }

InputKind KindOf(const ConvertOptions& options) {
  if (options.render.format != track::ScriptFormat::kByExtension) return InputKind::kScript;
  if (IsStandardInput(options)) {
    throw UsageError("standard input has no name to tell its kind: give --format srt, ass or ssa");
  }
  const std::string& input = options.input;
  const std::string extension = LowerCaseExtension(input);
  if (extension == ".srt" || extension == ".ass" || extension == ".ssa") return InputKind::kScript;
  if (extension == ".xml") return InputKind::kBdnXml;
  if (extension == ".sup" || extension == ".idx") return InputKind::kDisc;
  if (extension == ".sub") {
    throw ToolError(input + ": a VobSub track is read through its index: give the .idx beside it");
  }
  throw ToolError(input +
                  ": not a kind of track this reads: expected .srt, .ass, .ssa, a BDN .xml, a "
                  "PGS .sup or a VobSub .idx");
}

// Counts the pictures the reducer has taken, which EncodeTrack does one of per picture: the
// only progress there is to show while a track read whole is encoded.
track::Reduce CountingReducer(track::Reduce reduce, ProgressBar& bar, std::size_t total) {
  auto done = std::make_shared<std::atomic<std::size_t>>(0);
  return [reduce = std::move(reduce), &bar, total, done](const track::RgbaPicture& picture) {
    track::IndexedPicture reduced = reduce(picture);
    bar.Update(++*done, total);
    return reduced;
  };
}

track::EncodedTrack EncodeWhole(const track::Track& track, const ConvertOptions& options,
                                track::Report& report) {
  const track::Reduce reduce =
      options.sharedPalette ? track::SharedPaletteReducer(track) : track::PictureByPictureReducer();
  ProgressBar bar(stderr, ShownOnStandardError(options.quiet), "pictures");
  return track::EncodeTrack(track, CountingReducer(reduce, bar, track.pictures.size()),
                            options.render.jobs, report);
}

// Style options that the input does not use are said, not refused: a script of either kind
// may come with the same command line.
void NoteUnusedOptions(const ConvertOptions& options, InputKind kind, track::Report& report) {
  const char* const pictures =
      kind == InputKind::kBdnXml ? "BDN XML holds pictures" : "a disc's track holds pictures";
  if (kind != InputKind::kScript) {
    for (const std::string& option : options.scriptOptions) {
      report.Note(options.input + ": " + option + " draws scripts only; " + pictures);
    }
  }
  const bool vobSub = LowerCaseExtension(options.input) == ".idx";
  for (const std::string& option : options.discOptions) {
    if (kind == InputKind::kDisc && (vobSub || option == "--forced-only")) continue;
    report.Note(options.input + ": " + option +
                (option == "--forced-only" ? " reads a disc's track (.sup, .idx) only"
                                           : " chooses a VobSub track (.idx) only"));
  }
  const bool subrip = options.render.format == track::ScriptFormat::kByExtension
                          ? LowerCaseExtension(options.input) == ".srt"
                          : options.render.format == track::ScriptFormat::kSubrip;
  if (subrip) return;
  for (const std::string& option : options.subripStyleOptions) {
    report.Note(options.input + ": " + option + " styles SubRip text only; " +
                (kind == InputKind::kScript ? "the script's own styles are used" : pictures));
  }
}

track::Manifest ConvertScript(const ConvertOptions& options, track::Report& report) {
  if (!options.frame) {
    throw UsageError("missing --frame WxH, the size of the video the script is drawn for");
  }
  NoteUnusedOptions(options, InputKind::kScript, report);
  ProgressBar bar(stderr, ShownOnStandardError(options.quiet), "intervals");
  track::RenderOptions render = options.render;
  render.progress = [&bar](std::size_t done, std::size_t total) { bar.Update(done, total); };
  std::vector<uint8_t> bytes;
  if (IsStandardInput(options)) bytes = ReadWholeFile(options.input, kMaxScriptBytes);
  if (!options.sharedPalette) {
    return IsStandardInput(options)
               ? track::ConvertScriptToDirectory(bytes, kStandardInputName, render,
                                                 track::PictureByPictureReducer(), options.output,
                                                 report)
               : track::ConvertScriptToDirectory(options.input, render,
                                                 track::PictureByPictureReducer(), options.output,
                                                 report);
  }
  // One palette for the track needs all of its pictures before the first is reduced.
  const track::Track track = IsStandardInput(options)
                                 ? track::ReadScript(bytes, kStandardInputName, render, report)
                                 : track::ReadScript(options.input, render, report);
  bar.Finish();
  return track::WriteTrackDirectory(EncodeWhole(track, options, report), options.output,
                                    options.render.jobs);
}

track::Manifest ConvertBdnXml(const ConvertOptions& options, track::Report& report) {
  NoteUnusedOptions(options, InputKind::kBdnXml, report);
  track::BdnReadOptions read;
  if (options.frame) {
    read.fallbackWidth = static_cast<int32_t>(options.frame->width);
    read.fallbackHeight = static_cast<int32_t>(options.frame->height);
  }
  read.jobs = options.render.jobs;
  if (!options.sharedPalette) {
    ProgressBar bar(stderr, ShownOnStandardError(options.quiet), "pictures");
    read.progress = [&bar](std::size_t done, std::size_t total) { bar.Update(done, total); };
    return track::ConvertBdnXmlToDirectory(options.input, read, track::PictureByPictureReducer(),
                                           options.output, report);
  }
  // One palette for the track needs all of its pictures before the first is reduced.
  const track::Track track = track::ReadBdnXml(options.input, read, report);
  return track::WriteTrackDirectory(EncodeWhole(track, options, report), options.output,
                                    options.render.jobs);
}

// --frame stands in only for a stream that names no frame; one that names another is said.
void NoteOwnFrame(const ConvertOptions& options, const track::Manifest& manifest,
                  track::Report& report) {
  if (!options.frame) return;
  if (static_cast<int64_t>(options.frame->width) == manifest.frameWidth &&
      static_cast<int64_t>(options.frame->height) == manifest.frameHeight) {
    return;
  }
  report.Note(options.input + ": the stream's own frame, " + std::to_string(manifest.frameWidth) +
              " x " + std::to_string(manifest.frameHeight) +
              ", is used; --frame is for one "
              "that names none");
}

track::Manifest ConvertDisc(const ConvertOptions& options, track::Report& report) {
  NoteUnusedOptions(options, InputKind::kDisc, report);
  if (options.sharedPalette) {
    // One palette for the track needs all of its pictures before the first is reduced; the
    // pictures that map exactly keep their own colours.
    const track::Track track = track::ReadDiscTrack(options.input, options.disc, report);
    track::Manifest manifest = track::WriteTrackDirectory(EncodeWhole(track, options, report),
                                                          options.output, options.render.jobs);
    NoteOwnFrame(options, manifest, report);
    return manifest;
  }
  ProgressBar bar(stderr, ShownOnStandardError(options.quiet), "pictures");
  track::DiscReadOptions read = options.disc;
  read.progress = [&bar](std::size_t done, std::size_t total) { bar.Update(done, total); };
  track::Manifest manifest = track::ConvertDiscTrackToDirectory(
      options.input, read, track::PictureByPictureReducer(), options.output, report);
  bar.Finish();
  NoteOwnFrame(options, manifest, report);
  return manifest;
}

std::string Span(uint32_t startMs, uint32_t endMs) {
  return FormatTime(startMs) + " to " + FormatTime(endMs);
}

void PrintNotes(const track::Report& report) {
  for (const std::string& note : report.notes) PrintNote(note);
}

// Problems skipped in keep-going mode, each on its line like any failure.
int PrintProblems(const track::Report& report, const std::string& input) {
  for (const track::Problem& problem : report.problems) PrintErrorLine(problem.Text());
  for (const std::string& line : report.problems.UnlistedLines()) {
    PrintErrorLine(input + ": " + line);
  }
  return report.problems.empty() ? 0 : 1;
}

// Not "left out": an event with a tag libass does not know is kept, drawn without the tag.
std::string ProblemCount(const track::Report& report) {
  const std::size_t count = report.problems.found();
  if (count == 0) return "";
  return ", " + std::to_string(count) + (count == 1 ? " problem" : " problems");
}

}  // namespace

int RunConvertCommand(const CommandLine& line) {
  const ConvertOptions options = ReadConvertOptions(line);
  track::KeepFreedMemory();
  track::Report report;
  report.keepGoing = options.keepGoing;
  // Before the rendering, which may take long, rather than when its output is written.
  track::CheckOutputDirectory(options.output);
  const RemovedIfInterrupted cleanup;
  const track::Manifest manifest = [&] {
    switch (KindOf(options)) {
      case InputKind::kScript:
        return ConvertScript(options, report);
      case InputKind::kBdnXml:
        return ConvertBdnXml(options, report);
      case InputKind::kDisc:
        break;
    }
    return ConvertDisc(options, report);
  }();
  PrintNotes(report);
  const int status = PrintProblems(report, options.input);
  uint64_t bytes = 0;
  for (const track::PacketEntry& packet : manifest.packets) bytes += packet.byteCount;
  std::printf("wrote %s: %zu packets, %llu bytes, %d x %d, shown %s%s\n",
              EscapeForTerminal(options.output).c_str(), manifest.packets.size(),
              static_cast<unsigned long long>(bytes), manifest.frameWidth, manifest.frameHeight,
              Span(manifest.packets.front().startMs, manifest.packets.back().endMs).c_str(),
              ProblemCount(report).c_str());
  return status;
}

int RunExportCommand(const CommandLine& line) {
  const ExportOptions options = ReadExportOptions(line);
  track::Report report;
  track::CheckOutputDirectory(options.output);
  const RemovedIfInterrupted cleanup;
  ProgressBar bar(stderr, ShownOnStandardError(options.quiet), "packets");
  track::BdnWriteOptions bdn = options.bdn;
  bdn.progress = [&bar](std::size_t done, std::size_t total) { bar.Update(done, total); };
  track::WriteBdnXml(options.input, options.output, bdn, report);
  const track::Manifest manifest = track::ReadTrackDirectory(options.input);
  bar.Finish();
  PrintNotes(report);
  std::printf("wrote %s: %s.xml and %zu PNG images\n", EscapeForTerminal(options.output).c_str(),
              EscapeForTerminal(options.bdn.title).c_str(), manifest.packets.size());
  return PrintProblems(report, options.input);
}

bool IsTrackDirectory(const std::string& path) {
  // Any other directory is an input that is not a packet, as it always was.
  std::error_code error;
  return path != "-" && fs::is_directory(path, error) &&
         fs::exists(fs::path(path) / track::kManifestName, error);
}

}  // namespace xsub::tool
