#include "cli/track_commands.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "cli/arguments.h"
#include "cli/input_names.h"
#include "cli/interrupted_output.h"
#include "cli/named_files.h"
#include "cli/progress_bar.h"
#include "cli/text_escape.h"
#include "cli/tool_error.h"
#include "cli/track_options.h"
#include "xsub/track.hpp"

namespace xsub::tool {
namespace {

namespace fs = std::filesystem;

constexpr char kStandardInputName[] = "standard input";

bool IsStandardInput(const ConvertOptions& options) { return options.input == "-"; }

// The row of the library's table that reads the input.
const track::InputFormat& FormatOf(const ConvertOptions& options) {
  const track::ScriptFormat said = options.track.format;
  if (said != track::ScriptFormat::kByExtension) {
    return track::InputFormatOfKind(said == track::ScriptFormat::kSubrip ? track::InputKind::kSubrip
                                                                         : track::InputKind::kAss);
  }
  if (IsStandardInput(options)) {
    throw UsageError("standard input has no name to tell its kind: give --format " +
                     ScriptFormatNames());
  }
  const std::string& input = options.input;
  if (const track::InputFormat* format = track::FindInputFormat(input)) return *format;
  throw ToolError(input + ": " + track::NotAnInput(input));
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
                            options.track.jobs, report);
}

// Options that the input does not use are said, not refused: a script of either kind may come
// with the same command line.
void NoteUnusedOptions(const ConvertOptions& options, const track::InputFormat& format,
                       track::Report& report) {
  const std::string pictures = format.kind == track::InputKind::kBdnXml
                                   ? "BDN XML holds pictures"
                                   : "a disc's track holds pictures";
  if (!format.script) {
    for (const std::string& option : options.scriptOptions) {
      report.Note(options.input + ": " + option + " draws scripts only; " + pictures);
    }
  }
  const track::InputFormat& vobSub = track::InputFormatOfKind(track::InputKind::kVobSub);
  for (const std::string& option : options.discOptions) {
    if (format.disc && (format.kind == track::InputKind::kVobSub || option == "--forced-only")) {
      continue;
    }
    report.Note(
        options.input + ": " + option +
        (option == "--forced-only"
             ? " reads a disc's track (" + track::ListEndings([](const track::InputFormat& row) {
                 return row.disc;
               }) + ") only"
             : " chooses a VobSub track (" + std::string(vobSub.ending) + ") only"));
  }
  if (format.kind == track::InputKind::kSubrip) return;
  for (const std::string& option : options.subripStyleOptions) {
    report.Note(options.input + ": " + option + " styles SubRip text only; " +
                (format.script ? "the script's own styles are used" : pictures));
  }
}

// Every input through the library's one entry: picture by picture in one pass, streamed into
// the directory, unless the palette is shared, which needs every picture first.
track::WrittenTrack ConvertInput(const ConvertOptions& options, const track::InputFormat& format,
                                 track::Report& report) {
  if (format.script && !options.frame && !options.track.sourceFrame) {
    throw UsageError("missing --frame WxH, the size of the video the script is drawn for");
  }
  NoteUnusedOptions(options, format, report);
  std::vector<uint8_t> bytes;
  // Standard input is bounded by the library's cap of the kind it is said to be.
  if (IsStandardInput(options)) bytes = ReadWholeFile(options.input, format.maxBytes);
  ProgressBar bar(stderr, ShownOnStandardError(options.quiet),
                  format.script ? "intervals" : "pictures");
  track::TrackOptions read = options.track;
  read.progress = [&bar](std::size_t done, std::size_t total) { bar.Update(done, total); };
  const track::Reduce reduce = track::PictureByPictureReducer();
  track::WrittenTrack written = [&] {
    if (!options.sharedPalette) {
      return IsStandardInput(options)
                 ? track::ConvertTrackToDirectory(bytes, kStandardInputName, read, reduce,
                                                  options.output, report)
                 : track::ConvertTrackToDirectory(options.input, read, reduce, options.output,
                                                  report);
    }
    // One palette for the track needs all of its pictures before the first is reduced; the
    // pictures that map exactly keep their own colours.
    const track::Track track = IsStandardInput(options)
                                   ? track::ReadTrack(bytes, kStandardInputName, read, report)
                                   : track::ReadTrack(options.input, read, report);
    bar.Finish();
    return track::SummaryOf(track::WriteTrackDirectory(EncodeWhole(track, options, report),
                                                       options.output, options.track.jobs));
  }();
  bar.Finish();
  return written;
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
  const track::WrittenTrack written = [&] {
    try {
      return ConvertInput(options, FormatOf(options), report);
    } catch (const track::TrackError&) {
      // What --keep-going left out may be why the run fails: a track whose every event was
      // refused holds no packet, and the refusals say why.
      PrintNotes(report);
      PrintProblems(report, options.input);
      throw;
    }
  }();
  PrintNotes(report);
  const int status = PrintProblems(report, options.input);
  std::printf("wrote %s: %zu packets, %llu bytes, %d x %d, shown %s%s\n",
              EscapeForTerminal(options.output).c_str(), written.packets,
              static_cast<unsigned long long>(written.bytes), written.frameWidth,
              written.frameHeight, Span(written.startMs, written.endMs).c_str(),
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
