// The script entry points: a script prepared once, rendered into the sink each one asks for.
#include "xsub/track/script.hpp"

#include "track/directory/writer.h"
#include "track/render/interval_sinks.h"
#include "track/render/prepared_script.h"
#include "track/render/script_rendering.h"

namespace xsub::track {
namespace {

Track RenderPrepared(const PreparedScript& script, const std::string& name,
                     const RenderOptions& options, Report& report) {
  TrackSink sink;
  RenderScript(script, name, options, report, sink);
  return sink.Finish(options);
}

EncodedTrack ConvertPrepared(const PreparedScript& script, const std::string& name,
                             const RenderOptions& options, const Reduce& reduce, Report& report) {
  EncodingSink sink(reduce, nullptr);
  RenderScript(script, name, options, report, sink);
  return sink.Finish(options, report);
}

Manifest ConvertPreparedToDirectory(const PreparedScript& script, const std::string& name,
                                    const RenderOptions& options, const Reduce& reduce,
                                    const std::filesystem::path& directory, Report& report) {
  // Made before the rendering, so that an output that cannot be written costs no rendering.
  TrackDirectoryWriter writer(directory);
  EncodingSink sink(reduce, &writer);
  RenderScript(script, name, options, report, sink);
  return writer.Finish(sink.Finish(options, report), options.jobs);
}

}  // namespace

Track RenderSubrip(std::span<const uint8_t> bytes, const std::string& name,
                   const RenderOptions& options, Report& report) {
  return RenderPrepared(PrepareSubrip(bytes, name, options, report), name, options, report);
}

Track RenderAss(std::span<const uint8_t> bytes, const std::string& name,
                const RenderOptions& options, Report& report) {
  return RenderPrepared(PrepareAss(bytes, name, options, report), name, options, report);
}

Track ReadScript(const std::filesystem::path& file, const RenderOptions& options, Report& report) {
  return RenderPrepared(PrepareFile(file, options, report), file.string(), options, report);
}

Track ReadScript(std::span<const uint8_t> bytes, const std::string& name,
                 const RenderOptions& options, Report& report) {
  return RenderPrepared(PrepareBytes(bytes, name, options, report), name, options, report);
}

EncodedTrack ConvertSubrip(std::span<const uint8_t> bytes, const std::string& name,
                           const RenderOptions& options, const Reduce& reduce, Report& report) {
  return ConvertPrepared(PrepareSubrip(bytes, name, options, report), name, options, reduce,
                         report);
}

EncodedTrack ConvertAss(std::span<const uint8_t> bytes, const std::string& name,
                        const RenderOptions& options, const Reduce& reduce, Report& report) {
  return ConvertPrepared(PrepareAss(bytes, name, options, report), name, options, reduce, report);
}

EncodedTrack ConvertScript(const std::filesystem::path& file, const RenderOptions& options,
                           const Reduce& reduce, Report& report) {
  return ConvertPrepared(PrepareFile(file, options, report), file.string(), options, reduce,
                         report);
}

Manifest ConvertScriptToDirectory(const std::filesystem::path& file, const RenderOptions& options,
                                  const Reduce& reduce, const std::filesystem::path& directory,
                                  Report& report) {
  return ConvertPreparedToDirectory(PrepareFile(file, options, report), file.string(), options,
                                    reduce, directory, report);
}

Manifest ConvertScriptToDirectory(std::span<const uint8_t> bytes, const std::string& name,
                                  const RenderOptions& options, const Reduce& reduce,
                                  const std::filesystem::path& directory, Report& report) {
  return ConvertPreparedToDirectory(PrepareBytes(bytes, name, options, report), name, options,
                                    reduce, directory, report);
}

}  // namespace xsub::track
