// The SubRip reader on any bytes: text decoding (byte-order mark, UTF-8 or Latin-1), blocks,
// timing lines and markup. Whatever the input, every event it keeps has times a packet holds,
// text that is UTF-8 without a control byte (CR and LF among them), and places that follow the
// file; a run that stops at the first fault either throws or keeps exactly what keep-going mode
// keeps without a problem; strict markup keeps no more events than lenient markup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"
#include "fuzz_support.h"
#include "track/script/subrip_parser.h"
#include "track/script/text_encoding.h"
#include "xsub/track.hpp"

namespace xsub::fuzz {
namespace {

void CheckEvents(const std::vector<track::SubripEvent>& events) {
  int32_t lastNumber = 0;
  int32_t lastLine = 0;
  for (const track::SubripEvent& event : events) {
    XSUB_FUZZ_CHECK(event.startMs <= event.endMs, "event %d ends before it starts", event.number);
    XSUB_FUZZ_CHECK(event.endMs <= kMaxTimeMs, "event %d ends at %u ms", event.number, event.endMs);
    XSUB_FUZZ_CHECK(event.number > lastNumber && event.line > lastLine,
                    "event %d (line %d) does not follow event %d (line %d)", event.number,
                    event.line, lastNumber, lastLine);
    XSUB_FUZZ_CHECK(common::IsValidUtf8(event.assText), "event %d: text is not UTF-8",
                    event.number);
    // libass ends a script line at LF and at CR, and stops reading at a NUL: any control byte
    // in the text could let an event write script lines of its own.
    for (const char c : event.assText) {
      const auto byte = static_cast<uint8_t>(c);
      XSUB_FUZZ_CHECK(byte >= 0x20 && byte != 0x7F, "event %d: control byte 0x%02X in its text",
                      event.number, byte);
    }
    lastNumber = event.number;
    lastLine = event.line;
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  const fuzz::ExactBlock input(data, size);
  const track::DecodedText text = track::DecodeScriptText({input.data(), input.size()});
  XSUB_FUZZ_CHECK(common::IsValidUtf8(text.utf8), "decoded text is not UTF-8");

  track::Report lenient;
  lenient.keepGoing = true;
  const std::vector<track::SubripEvent> kept = track::ParseSubrip(text.utf8, "in.srt", lenient);
  fuzz::CheckEvents(kept);
  for (const track::Problem& problem : lenient.problems) {
    XSUB_FUZZ_CHECK(problem.place.event > 0 && problem.place.line > 0,
                    "a problem without its place: %s", problem.Text().c_str());
  }

  track::Report strictMarkup;
  strictMarkup.keepGoing = true;
  const std::vector<track::SubripEvent> strictKept =
      track::ParseSubrip(text.utf8, "in.srt", strictMarkup, track::SubripReadOptions{true});
  fuzz::CheckEvents(strictKept);
  XSUB_FUZZ_CHECK(strictKept.size() <= kept.size(), "strict markup kept more events");

  track::Report strict;
  try {
    const std::vector<track::SubripEvent> events = track::ParseSubrip(text.utf8, "in.srt", strict);
    XSUB_FUZZ_CHECK(lenient.problems.empty(), "strict mode passed what keep-going reported");
    XSUB_FUZZ_CHECK(events.size() == kept.size(), "strict and keep-going disagree");
  } catch (const track::TrackError& error) {
    XSUB_FUZZ_CHECK(!lenient.problems.empty(), "strict mode failed on what keep-going passed: %s",
                    error.what());
    XSUB_FUZZ_CHECK(error.problem().Text() == lenient.problems.front().Text(),
                    "strict mode stopped on another fault than the first");
  }
  return 0;
}
