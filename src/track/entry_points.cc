// Each family's own entry points (scripts, BDN XML, disc tracks) with its own options: the
// table of inputs' plans and runs, held to the family's inputs.
#include <memory>
#include <string>

#include "track/inputs.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

bool IsScript(const InputFormat& format) { return format.script; }
bool IsDisc(const InputFormat& format) { return format.disc; }

const InputFormat& FamilyFormat(const std::filesystem::path& file, const TrackOptions& options,
                                bool (*family)(const InputFormat&), const char* what) {
  const InputFormat* format = options.format == ScriptFormat::kByExtension
                                  ? FindInputFormat(file)
                                  : &InputFormatOf(file, options);
  if (format == nullptr || !family(*format)) {
    throw TrackError({{file.string()},
                      std::string("not ") + what + " this reads (" + ListEndings(family) + ")"});
  }
  return *format;
}

const InputFormat& ScriptFormatOf(const std::string& name, const RenderOptions& options) {
  return FamilyFormat(name, TrackOptionsOf(options), IsScript, "a script");
}

std::unique_ptr<PicturePlan> ScriptFilePlan(const std::filesystem::path& file,
                                            const RenderOptions& render, Report& report) {
  return MakePlan(ScriptFormatOf(file.string(), render), file, TrackOptionsOf(render), report);
}

std::unique_ptr<PicturePlan> ScriptBytesPlan(const InputFormat& format,
                                             std::span<const uint8_t> bytes,
                                             const std::string& name, const RenderOptions& render,
                                             Report& report) {
  return MakePlan(format, bytes, name, TrackOptionsOf(render), report);
}

const InputFormat& BdnFormat() { return InputFormatOfKind(InputKind::kBdnXml); }

std::unique_ptr<PicturePlan> DiscFilePlan(const std::filesystem::path& file,
                                          const DiscReadOptions& disc, Report& report) {
  const TrackOptions options = TrackOptionsOf(disc);
  return MakePlan(FamilyFormat(file, options, IsDisc, "a disc track"), file, options, report);
}

}  // namespace

Track RenderSubrip(std::span<const uint8_t> bytes, const std::string& name,
                   const RenderOptions& options, Report& report) {
  const auto plan =
      ScriptBytesPlan(InputFormatOfKind(InputKind::kSubrip), bytes, name, options, report);
  return ReadPlanned(*plan, TrackOptionsOf(options), report);
}

Track RenderAss(std::span<const uint8_t> bytes, const std::string& name,
                const RenderOptions& options, Report& report) {
  const auto plan =
      ScriptBytesPlan(InputFormatOfKind(InputKind::kAss), bytes, name, options, report);
  return ReadPlanned(*plan, TrackOptionsOf(options), report);
}

Track ReadScript(const std::filesystem::path& file, const RenderOptions& options, Report& report) {
  const auto plan = ScriptFilePlan(file, options, report);
  return ReadPlanned(*plan, TrackOptionsOf(options), report);
}

Track ReadScript(std::span<const uint8_t> bytes, const std::string& name,
                 const RenderOptions& options, Report& report) {
  const auto plan = ScriptBytesPlan(ScriptFormatOf(name, options), bytes, name, options, report);
  return ReadPlanned(*plan, TrackOptionsOf(options), report);
}

EncodedTrack ConvertSubrip(std::span<const uint8_t> bytes, const std::string& name,
                           const RenderOptions& options, const Reduce& reduce, Report& report) {
  const auto plan =
      ScriptBytesPlan(InputFormatOfKind(InputKind::kSubrip), bytes, name, options, report);
  return ConvertPlanned(*plan, TrackOptionsOf(options), reduce, report);
}

EncodedTrack ConvertAss(std::span<const uint8_t> bytes, const std::string& name,
                        const RenderOptions& options, const Reduce& reduce, Report& report) {
  const auto plan =
      ScriptBytesPlan(InputFormatOfKind(InputKind::kAss), bytes, name, options, report);
  return ConvertPlanned(*plan, TrackOptionsOf(options), reduce, report);
}

EncodedTrack ConvertScript(const std::filesystem::path& file, const RenderOptions& options,
                           const Reduce& reduce, Report& report) {
  const auto plan = ScriptFilePlan(file, options, report);
  return ConvertPlanned(*plan, TrackOptionsOf(options), reduce, report);
}

Manifest ConvertScriptToDirectory(const std::filesystem::path& file, const RenderOptions& options,
                                  const Reduce& reduce, const std::filesystem::path& directory,
                                  Report& report) {
  const auto plan = ScriptFilePlan(file, options, report);
  Manifest manifest;
  ConvertPlannedToDirectory(*plan, TrackOptionsOf(options), reduce, directory, report, {},
                            &manifest);
  return manifest;
}

Manifest ConvertScriptToDirectory(std::span<const uint8_t> bytes, const std::string& name,
                                  const RenderOptions& options, const Reduce& reduce,
                                  const std::filesystem::path& directory, Report& report) {
  const auto plan = ScriptBytesPlan(ScriptFormatOf(name, options), bytes, name, options, report);
  Manifest manifest;
  ConvertPlannedToDirectory(*plan, TrackOptionsOf(options), reduce, directory, report, {},
                            &manifest);
  return manifest;
}

Track ReadBdnXml(const std::filesystem::path& file, const BdnReadOptions& options, Report& report) {
  const TrackOptions track = TrackOptionsOf(options);
  const auto plan = MakePlan(BdnFormat(), file, track, report);
  return ReadPlanned(*plan, track, report);
}

EncodedTrack ConvertBdnXml(const std::filesystem::path& file, const BdnReadOptions& options,
                           const Reduce& reduce, Report& report) {
  const TrackOptions track = TrackOptionsOf(options);
  const auto plan = MakePlan(BdnFormat(), file, track, report);
  return ConvertPlanned(*plan, track, reduce, report);
}

Manifest ConvertBdnXmlToDirectory(const std::filesystem::path& file, const BdnReadOptions& options,
                                  const Reduce& reduce, const std::filesystem::path& directory,
                                  Report& report) {
  const TrackOptions track = TrackOptionsOf(options);
  const auto plan = MakePlan(BdnFormat(), file, track, report);
  Manifest manifest;
  ConvertPlannedToDirectory(*plan, track, reduce, directory, report, {}, &manifest);
  return manifest;
}

Track ReadDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                    Report& report) {
  const auto plan = DiscFilePlan(file, options, report);
  return ReadPlanned(*plan, TrackOptionsOf(options), report);
}

EncodedTrack ConvertDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                              const Reduce& reduce, Report& report) {
  const auto plan = DiscFilePlan(file, options, report);
  return ConvertPlanned(*plan, TrackOptionsOf(options), reduce, report);
}

Manifest ConvertDiscTrackToDirectory(const std::filesystem::path& file,
                                     const DiscReadOptions& options, const Reduce& reduce,
                                     const std::filesystem::path& directory, Report& report) {
  const auto plan = DiscFilePlan(file, options, report);
  Manifest manifest;
  ConvertPlannedToDirectory(*plan, TrackOptionsOf(options), reduce, directory, report, {},
                            &manifest);
  return manifest;
}

}  // namespace xsub::track
