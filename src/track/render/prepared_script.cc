#include "track/render/prepared_script.h"

#include <cmath>
#include <utility>

#include "track/base/files.h"
#include "track/script/ass_event_checks.h"
#include "track/script/ass_override_tags.h"
#include "track/script/ass_script_builder.h"
#include "track/script/subrip_parser.h"
#include "track/script/text_encoding.h"

namespace xsub::track {
namespace {

void CheckOptions(const RenderOptions& options, const std::string& name) {
  if (options.frameWidth <= 0 || options.frameHeight <= 0 || options.frameWidth > 0xFFFF ||
      options.frameHeight > 0xFFFF) {
    throw TrackError({{name},
                      "frame " + std::to_string(options.frameWidth) + " x " +
                          std::to_string(options.frameHeight) +
                          ": each side must be 1 to 65535 pixels"});
  }
  if (!std::isfinite(options.fps) || options.fps < 1 || options.fps > 1000) {
    throw TrackError(
        {{name},
         "frame rate " + std::to_string(options.fps) + ": it must be 1 to 1000 frames a second"});
  }
  if (options.maxSplitsPerInterval < 1) {
    throw TrackError({{name}, "the cap on splits of an interval must be at least 1"});
  }
}

// The script's text, with what its reading chose into notes.
DecodedText Decode(std::span<const uint8_t> bytes, const std::string& name,
                   std::vector<std::string>& notes) {
  if (bytes.empty()) throw TrackError({{name}, "the file is empty"});
  DecodedText decoded = DecodeScriptText(bytes);
  if (decoded.readAsLatin1) notes.push_back(name + ": not UTF-8; read as Latin-1");
  if (decoded.readAsUtf16) notes.push_back(name + ": read as UTF-16, by its byte-order mark");
  return decoded;
}

// The checks a call of format makes before reading anything of the script.
void CheckFor(ScriptFormat format, const RenderOptions& options, const std::string& name) {
  CheckOptions(options, name);
  if (format == ScriptFormat::kSubrip) CheckStyle(options.style, name);
}

PreparedScript SubripOf(const std::string& text, PreparedScript script, const std::string& name,
                        const RenderOptions& options, Report& report) {
  const std::vector<SubripEvent> events =
      ParseSubrip(text, name, report, SubripReadOptions{options.strict});
  if (events.empty()) throw TrackError({{name}, "no SubRip events could be read"});
  script.text =
      BuildAssScript(events, options.style, options.frameWidth, options.frameHeight, name);
  script.family = options.style.fontName;
  script.exactTimes.emplace();
  for (const SubripEvent& event : events) {
    script.places.push_back({name, event.number, event.line});
    // The text as drawn is no longer the file's: the event's line names it.
    CheckOverrideTags(event.assText, script.places.back(), std::nullopt, report);
    script.exactTimes->push_back({event.startMs, int64_t{event.endMs} - event.startMs});
  }
  return script;
}

PreparedScript AssOf(DecodedText decoded, PreparedScript script, const std::string& name,
                     Report& report) {
  script.text = std::move(decoded.utf8);
  script.places = CheckAssEvents(script.text, name, report, decoded.fileOffset, &script.textBytes);
  return script;
}

PreparedScript ScriptOf(DecodedText decoded, PreparedScript script, const std::string& name,
                        ScriptFormat format, const RenderOptions& options, Report& report) {
  return format == ScriptFormat::kSubrip
             ? SubripOf(decoded.utf8, std::move(script), name, options, report)
             : AssOf(std::move(decoded), std::move(script), name, report);
}

}  // namespace

PreparedScript PrepareSubrip(std::span<const uint8_t> bytes, const std::string& name,
                             const RenderOptions& options, Report& report) {
  return PrepareBytes(bytes, name, ScriptFormat::kSubrip, options, report);
}

PreparedScript PrepareAss(std::span<const uint8_t> bytes, const std::string& name,
                          const RenderOptions& options, Report& report) {
  return PrepareBytes(bytes, name, ScriptFormat::kAss, options, report);
}

PreparedScript PrepareBytes(std::span<const uint8_t> bytes, const std::string& name,
                            ScriptFormat format, const RenderOptions& options, Report& report) {
  CheckFor(format, options, name);
  PreparedScript script;
  DecodedText decoded = Decode(bytes, name, script.notes);
  return ScriptOf(std::move(decoded), std::move(script), name, format, options, report);
}

PreparedScript PrepareFile(const std::filesystem::path& file, ScriptFormat format,
                           const RenderOptions& options, Report& report) {
  const std::string name = file.string();
  std::vector<uint8_t> bytes = ReadFileBytes(file, kMaxScriptBytes);
  CheckFor(format, options, name);
  PreparedScript script;
  DecodedText decoded = Decode(bytes, name, script.notes);
  // The text holds the file's bytes now: a script of tiny events costs them once, not twice.
  std::vector<uint8_t>().swap(bytes);
  return ScriptOf(std::move(decoded), std::move(script), name, format, options, report);
}

}  // namespace xsub::track
