// The checks of an ASS or SSA script's events on any bytes: Dialogue lines and their fields by
// the Format line, times, and the override tags inside braces. Whatever the input, every field
// lies inside the script, places follow the file, keep-going mode only turns a faulty
// "Dialogue:" into a "Comment: " of the same length, and the strict mode throws exactly on the
// first problem keep-going mode reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "track/script/ass_event_checks.h"
#include "track/script/ass_event_lines.h"
#include "track/script/ass_override_tags.h"
#include "track/script/text_encoding.h"
#include "xsub/track.hpp"

namespace xsub::fuzz {
namespace {

bool Inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void CheckLines(std::string_view script) {
  int32_t lastLine = 0;
  for (const track::AssEventLine& event : track::FindAssEventLines(script)) {
    XSUB_FUZZ_CHECK(event.line > lastLine, "line %d after line %d", event.line, lastLine);
    XSUB_FUZZ_CHECK(script.substr(event.offset, 9) == "Dialogue:", "line %d: no Dialogue there",
                    event.line);
    XSUB_FUZZ_CHECK(event.fields <= event.fieldsNamed, "line %d: more fields than named",
                    event.line);
    XSUB_FUZZ_CHECK(
        Inside(event.start, script) && Inside(event.end, script) && Inside(event.text, script),
        "line %d: a field outside the script", event.line);
    if (const auto fault = track::FindUnknownOverrideTag(event.text)) {
      XSUB_FUZZ_CHECK(fault->offset + 1 < event.text.size() && event.text[fault->offset] == '\\',
                      "line %d: a tag \"%s\" at %llu, where no backslash is", event.line,
                      fault->message.c_str(), static_cast<unsigned long long>(fault->offset));
    }
    lastLine = event.line;
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  const fuzz::ExactBlock input(data, size);
  const std::string text = track::DecodeScriptText({input.data(), input.size()}).utf8;
  fuzz::CheckLines(text);

  std::string lenientScript = text;
  track::Report lenient;
  lenient.keepGoing = true;
  const std::vector<track::Place> places = track::CheckAssEvents(lenientScript, "in.ass", lenient);
  XSUB_FUZZ_CHECK(lenientScript.size() == text.size(), "keep-going changed the script's length");
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (lenientScript[at] == text[at]) continue;
    XSUB_FUZZ_CHECK(
        text.compare(at, 9, "Dialogue:") == 0 && lenientScript.compare(at, 9, "Comment: ") == 0,
        "keep-going changed more than a Dialogue into a Comment at %zu", at);
    at += 8;
  }
  int32_t lastEvent = 0;
  int32_t lastLine = 0;
  for (const track::Place& place : places) {
    XSUB_FUZZ_CHECK(place.event > lastEvent && place.line > lastLine,
                    "event %d (line %d) does not follow event %d (line %d)", place.event,
                    place.line, lastEvent, lastLine);
    lastEvent = place.event;
    lastLine = place.line;
  }

  std::string strictScript = text;
  track::Report strict;
  try {
    const std::vector<track::Place> all = track::CheckAssEvents(strictScript, "in.ass", strict);
    XSUB_FUZZ_CHECK(lenient.problems.empty(), "strict mode passed what keep-going reported");
    XSUB_FUZZ_CHECK(all.size() == places.size(), "strict and keep-going disagree");
    XSUB_FUZZ_CHECK(strictScript == text, "strict mode changed the script");
  } catch (const track::TrackError& error) {
    XSUB_FUZZ_CHECK(!lenient.problems.empty(), "strict mode failed on what keep-going passed: %s",
                    error.what());
    XSUB_FUZZ_CHECK(error.problem().Text() == lenient.problems.front().Text(),
                    "strict mode stopped on another fault than the first");
  }
  return 0;
}
