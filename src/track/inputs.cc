// The table of inputs: each file ending, the kind of input it names, and how a plan of its
// pictures is made. The one place where an input is chosen; every face lists endings from here.
#include "track/inputs.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "common/text.h"
#include "track/base/files.h"
#include "track/bdn/bdn_plan.h"
#include "track/disc/disc_track.h"
#include "track/pipeline/directory_sink.h"
#include "track/render/prepared_script.h"
#include "track/render/script_rendering.h"

namespace xsub::track {
namespace {

constexpr InputFormat kInputFormats[] = {
    {".srt", InputKind::kSubrip, "a SubRip script", "SubRip", true, false, "", kMaxScriptBytes},
    {".ass", InputKind::kAss, "an ASS script", "ASS", true, false, "", kMaxScriptBytes},
    {".ssa", InputKind::kAss, "an SSA script", "SSA", true, false, "", kMaxScriptBytes},
    {".xml", InputKind::kBdnXml, "a BDN XML index", "BDN XML", false, false, "", kMaxIndexBytes},
    {".sup", InputKind::kPgs, "a PGS stream", "PGS", false, true, "", kMaxPgsBytes},
    {".idx", InputKind::kVobSub, "a VobSub index", "VobSub", false, true, ".sub",
     kMaxVobSubIndexBytes},
};

// A script is drawn at the frame the track is made for, or at its source frame: one is needed.
RenderOptions ScriptRenderOptions(const TrackOptions& options, const std::string& name) {
  const RenderOptions render = RenderOptionsOf(options);
  if (render.frameWidth <= 0 || render.frameHeight <= 0) {
    throw TrackError({{name}, "a script is drawn for the frame of its video: give the frame"});
  }
  return render;
}

ScriptFormat ScriptFormatOf(const InputFormat& format) {
  return format.kind == InputKind::kSubrip ? ScriptFormat::kSubrip : ScriptFormat::kAss;
}

std::unique_ptr<PicturePlan> ScriptFilePlan(const InputFormat& format,
                                            const std::filesystem::path& file,
                                            const TrackOptions& options, Report& report) {
  const RenderOptions render = ScriptRenderOptions(options, file.string());
  return ScriptPlan(PrepareFile(file, ScriptFormatOf(format), render, report), file.string(),
                    render, report);
}

std::unique_ptr<PicturePlan> BdnFilePlan(const InputFormat&, const std::filesystem::path& file,
                                         const TrackOptions& options, Report& report) {
  return BdnXmlFilePlan(file, BdnReadOptionsOf(options), report);
}

std::unique_ptr<PicturePlan> PgsFilePlan(const InputFormat&, const std::filesystem::path& file,
                                         const TrackOptions& options, Report& report) {
  return DiscPlan(ReadPgsFile(file, DiscReadOptionsOf(options), report));
}

std::unique_ptr<PicturePlan> VobSubFilePlan(const InputFormat&, const std::filesystem::path& file,
                                            const TrackOptions& options, Report& report) {
  return DiscPlan(ReadVobSubFile(file, DiscReadOptionsOf(options), report));
}

using FilePlanMaker = std::unique_ptr<PicturePlan> (*)(const InputFormat&,
                                                       const std::filesystem::path&,
                                                       const TrackOptions&, Report&);

// Each kind's reader.
FilePlanMaker PlanMakerOf(InputKind kind) {
  switch (kind) {
    case InputKind::kSubrip:
    case InputKind::kAss:
      return ScriptFilePlan;
    case InputKind::kBdnXml:
      return BdnFilePlan;
    case InputKind::kPgs:
      return PgsFilePlan;
    case InputKind::kVobSub:
      break;
  }
  return VobSubFilePlan;
}

const InputFormat& RowOf(InputKind kind) {
  return *std::find_if(std::begin(kInputFormats), std::end(kInputFormats),
                       [&](const InputFormat& row) { return row.kind == kind; });
}

bool IsScript(const InputFormat& format) { return format.script; }

}  // namespace

std::span<const InputFormat> InputFormats() { return kInputFormats; }

const InputFormat* FindInputFormat(const std::filesystem::path& file) {
  const std::string ending = common::LowerExtension(file);
  for (const InputFormat& row : kInputFormats) {
    if (row.ending == ending) return &row;
  }
  return nullptr;
}

const InputFormat* FindCompanionFormat(const std::filesystem::path& file) {
  const std::string ending = common::LowerExtension(file);
  for (const InputFormat& row : kInputFormats) {
    if (!row.companion.empty() && row.companion == ending) return &row;
  }
  return nullptr;
}

const InputFormat* FindScriptFormat(std::string_view name) {
  for (const InputFormat& row : kInputFormats) {
    if (row.script && row.ending.substr(1) == name) return &row;
  }
  return nullptr;
}

std::string ListEndings(bool (*pass)(const InputFormat&), std::string_view separator) {
  std::string list;
  for (const InputFormat& row : kInputFormats) {
    if (pass != nullptr && !pass(row)) continue;
    if (!list.empty()) list += separator;
    list += row.ending;
  }
  return list;
}

const InputFormat& InputFormatOfKind(InputKind kind) { return RowOf(kind); }

std::string ListInputs() {
  std::string list;
  for (std::size_t i = 0; i < std::size(kInputFormats); ++i) {
    const InputFormat& row = kInputFormats[i];
    if (i > 0) list += i + 1 == std::size(kInputFormats) ? " or " : ", ";
    list += std::string(row.name) + " (" + std::string(row.ending) + ")";
  }
  return list;
}

std::string NotAnInput(const std::filesystem::path& file) {
  if (const InputFormat* owner = FindCompanionFormat(file)) {
    return "this is read through " + std::string(owner->name) + ": give the " +
           std::string(owner->ending) + " beside it";
  }
  return "not a kind of track this reads: expected " + ListInputs();
}

const InputFormat& InputFormatOf(const std::filesystem::path& file, const TrackOptions& options) {
  if (options.format == ScriptFormat::kSubrip) return RowOf(InputKind::kSubrip);
  if (options.format == ScriptFormat::kAss) return RowOf(InputKind::kAss);
  if (const InputFormat* format = FindInputFormat(file)) return *format;
  throw TrackError({{file.string()}, NotAnInput(file)});
}

std::unique_ptr<PicturePlan> MakePlan(const InputFormat& format, const std::filesystem::path& file,
                                      const TrackOptions& options, Report& report) {
  return PlanMakerOf(format.kind)(format, file, options, report);
}

std::unique_ptr<PicturePlan> MakePlan(const InputFormat& format, std::span<const uint8_t> bytes,
                                      const std::string& name, const TrackOptions& options,
                                      Report& report) {
  if (!format.script) {
    throw TrackError({{name},
                      "only a script is read from its bytes (" + ListEndings(IsScript) + "); " +
                          std::string(format.name) + " has files beside it"});
  }
  const RenderOptions render = ScriptRenderOptions(options, name);
  return ScriptPlan(PrepareBytes(bytes, name, ScriptFormatOf(format), render, report), name, render,
                    report);
}

namespace {

// A fault of the whole track that the frame's stages find (a crop outside the frame, a resize
// too large) knows no file; the input it came from is named, as every other refusal names it.
template <typename Run>
auto NamingTheInput(const std::string& name, Run run) {
  try {
    return run();
  } catch (const TrackError& error) {
    if (!error.problem().place.file.empty()) throw;
    Problem named = error.problem();
    named.place.file = name;
    throw TrackError(std::move(named));
  }
}

}  // namespace

Track ReadPlanned(PicturePlan& plan, const TrackOptions& options, Report& report,
                  const FrameOptions& frame) {
  return CollectPlanned(plan, options.jobs, options.progress, report, frame);
}

EncodedTrack ConvertPlanned(PicturePlan& plan, const TrackOptions& options, const Reduce& reduce,
                            Report& report, const FrameOptions& frame) {
  MemorySink sink;
  return EncodePlanned(plan, reduce, options.jobs, options.progress, sink, report, frame);
}

WrittenTrack ConvertPlannedToDirectory(PicturePlan& plan, const TrackOptions& options,
                                       const Reduce& reduce, const std::filesystem::path& directory,
                                       Report& report, const FrameOptions& frame,
                                       Manifest* entries) {
  DirectorySink sink(directory);
  const EncodedTrack head =
      EncodePlanned(plan, reduce, options.jobs, options.progress, sink, report, frame);
  return sink.Finish(head, options.jobs, entries);
}

Track ReadTrack(const std::filesystem::path& file, const TrackOptions& options, Report& report) {
  const std::unique_ptr<PicturePlan> plan =
      MakePlan(InputFormatOf(file, options), file, options, report);
  return NamingTheInput(file.string(),
                        [&] { return ReadPlanned(*plan, options, report, {VideoFitOf(options)}); });
}

EncodedTrack ConvertTrack(const std::filesystem::path& file, const TrackOptions& options,
                          const Reduce& reduce, Report& report) {
  const std::unique_ptr<PicturePlan> plan =
      MakePlan(InputFormatOf(file, options), file, options, report);
  return NamingTheInput(file.string(), [&] {
    return ConvertPlanned(*plan, options, reduce, report, {VideoFitOf(options)});
  });
}

WrittenTrack ConvertTrackToDirectory(const std::filesystem::path& file, const TrackOptions& options,
                                     const Reduce& reduce, const std::filesystem::path& directory,
                                     Report& report) {
  const std::unique_ptr<PicturePlan> plan =
      MakePlan(InputFormatOf(file, options), file, options, report);
  return NamingTheInput(file.string(), [&] {
    return ConvertPlannedToDirectory(*plan, options, reduce, directory, report,
                                     {VideoFitOf(options)});
  });
}

Track ReadTrack(std::span<const uint8_t> bytes, const std::string& name,
                const TrackOptions& options, Report& report) {
  const std::unique_ptr<PicturePlan> plan =
      MakePlan(InputFormatOf(name, options), bytes, name, options, report);
  return NamingTheInput(name,
                        [&] { return ReadPlanned(*plan, options, report, {VideoFitOf(options)}); });
}

WrittenTrack ConvertTrackToDirectory(std::span<const uint8_t> bytes, const std::string& name,
                                     const TrackOptions& options, const Reduce& reduce,
                                     const std::filesystem::path& directory, Report& report) {
  const std::unique_ptr<PicturePlan> plan =
      MakePlan(InputFormatOf(name, options), bytes, name, options, report);
  return NamingTheInput(name, [&] {
    return ConvertPlannedToDirectory(*plan, options, reduce, directory, report,
                                     {VideoFitOf(options)});
  });
}

namespace {

// The frame the input's positions are in where it names none, and the frame a script is drawn
// at: the source frame given, else the frame the track is made for.
std::pair<int32_t, int32_t> SourceFrameOf(const TrackOptions& options) {
  if (!options.sourceFrame) return {options.frameWidth, options.frameHeight};
  return {static_cast<int32_t>(options.sourceFrame->width),
          static_cast<int32_t>(options.sourceFrame->height)};
}

}  // namespace

VideoFit VideoFitOf(const TrackOptions& options) {
  VideoFit fit;
  if (options.frameWidth > 0 && options.frameHeight > 0) {
    fit.frame = ScreenFrame{static_cast<uint32_t>(options.frameWidth),
                            static_cast<uint32_t>(options.frameHeight)};
  }
  fit.sourceFrame = options.sourceFrame;
  fit.videoCrop = options.videoCrop;
  fit.shiftMs = options.shiftMs;
  fit.fpsFrom = options.fpsFrom;
  fit.fpsTo = options.fpsTo;
  return fit;
}

RenderOptions RenderOptionsOf(const TrackOptions& options) {
  RenderOptions render;
  render.format = options.format;
  std::tie(render.frameWidth, render.frameHeight) = SourceFrameOf(options);
  render.fps = options.fps;
  render.maxSplitsPerInterval = options.maxSplitsPerInterval;
  render.fontFiles = options.fontFiles;
  render.style = options.style;
  render.strict = options.strict;
  render.jobs = options.jobs;
  render.progress = options.progress;
  return render;
}

DiscReadOptions DiscReadOptionsOf(const TrackOptions& options) {
  DiscReadOptions disc;
  std::tie(disc.fallbackWidth, disc.fallbackHeight) = SourceFrameOf(options);
  if (options.sourceFrame) std::tie(disc.sourceWidth, disc.sourceHeight) = SourceFrameOf(options);
  disc.trackIndex = options.trackIndex;
  disc.language = options.language;
  disc.forcedOnly = options.forcedOnly;
  disc.jobs = options.jobs;
  disc.progress = options.progress;
  return disc;
}

BdnReadOptions BdnReadOptionsOf(const TrackOptions& options) {
  BdnReadOptions bdn;
  std::tie(bdn.fallbackWidth, bdn.fallbackHeight) = SourceFrameOf(options);
  bdn.jobs = options.jobs;
  bdn.progress = options.progress;
  return bdn;
}

TrackOptions TrackOptionsOf(const RenderOptions& render) {
  TrackOptions options;
  options.format = render.format;
  options.frameWidth = render.frameWidth;
  options.frameHeight = render.frameHeight;
  options.fps = render.fps;
  options.maxSplitsPerInterval = render.maxSplitsPerInterval;
  options.fontFiles = render.fontFiles;
  options.style = render.style;
  options.strict = render.strict;
  options.jobs = render.jobs;
  options.progress = render.progress;
  return options;
}

TrackOptions TrackOptionsOf(const BdnReadOptions& bdn) {
  TrackOptions options;
  options.frameWidth = bdn.fallbackWidth;
  options.frameHeight = bdn.fallbackHeight;
  options.jobs = bdn.jobs;
  options.progress = bdn.progress;
  return options;
}

TrackOptions TrackOptionsOf(const DiscReadOptions& disc) {
  TrackOptions options;
  options.frameWidth = disc.fallbackWidth;
  options.frameHeight = disc.fallbackHeight;
  if (disc.sourceWidth > 0 && disc.sourceHeight > 0) {
    options.sourceFrame = ScreenFrame{static_cast<uint32_t>(disc.sourceWidth),
                                      static_cast<uint32_t>(disc.sourceHeight)};
  }
  options.trackIndex = disc.trackIndex;
  options.language = disc.language;
  options.forcedOnly = disc.forcedOnly;
  options.jobs = disc.jobs;
  options.progress = disc.progress;
  return options;
}

namespace {

// A script is planned for a frame of its own size where the caller gives none: the timeline
// does not depend on it.
TrackOptions SummaryOptions(const InputFormat& format, const TrackOptions& options) {
  TrackOptions planned = options;
  if (format.script && (planned.frameWidth <= 0 || planned.frameHeight <= 0)) {
    planned.frameWidth = 1920;
    planned.frameHeight = 1080;
  }
  planned.progress = nullptr;
  return planned;
}

}  // namespace

DiscSummary SummariseTrack(const std::filesystem::path& file, const TrackOptions& options,
                           bool decodePictures) {
  const InputFormat& format = InputFormatOf(file, options);
  if (format.disc) return SummariseDiscTrack(file, DiscReadOptionsOf(options), decodePictures);
  Report report;
  report.keepGoing = true;
  const TrackOptions planned = SummaryOptions(format, options);
  const std::unique_ptr<PicturePlan> plan = MakePlan(format, file, planned, report);
  // A script's faults are its events', all found when it is planned: drawing it would find none.
  const std::vector<bool> made = decodePictures && !format.script
                                     ? CheckPlanned(*plan, planned.jobs, report)
                                     : std::vector<bool>(plan->ItemCount(), true);
  DiscSummary summary;
  summary.kind = format.label;
  if (!format.script) {
    summary.frameWidth = plan->FrameWidth();
    summary.frameHeight = plan->FrameHeight();
  }
  DiscStreamSummary stream{0, plan->Metadata().language, 0, 0, 0, 0};
  for (std::size_t item = 0; item < made.size(); ++item) {
    if (!made[item]) continue;
    const ItemSpan span = plan->SpanOf(item);
    if (stream.pictures++ == 0) stream.startMs = span.startMs;
    stream.endMs = span.endMs;
    stream.forced += span.forced ? 1 : 0;
  }
  summary.streams.push_back(stream);
  summary.problems = std::move(report.problems);
  return summary;
}

DiscSummary SummariseDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                               bool decodePictures) {
  const InputFormat* format = FindInputFormat(file);
  if (format == nullptr || !format->disc) {
    throw TrackError({{file.string()},
                      "not a disc track this reads (" +
                          ListEndings([](const InputFormat& row) { return row.disc; }) + ")"});
  }
  return format->kind == InputKind::kPgs ? SummarisePgsFile(file, options, decodePictures)
                                         : SummariseVobSubFile(file, options, decodePictures);
}

}  // namespace xsub::track
