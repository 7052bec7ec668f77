// The BDN XML reader on any bytes, the PNGs left unread: the XML seam, the index's elements and
// attributes, frame rates and timecodes. Whatever the input, the index it returns has a known
// rate, a frame size, and events whose times and graphics a packet can hold, each graphic named
// inside the index's folder and placed inside the frame; the strict mode
// either throws or keeps what keep-going mode keeps without a problem.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "track/base/files.h"
#include "track/bdn/timecode.h"
#include "track/bdn/xml_reader.h"
#include "xsub/track.hpp"

namespace xsub::fuzz {
namespace {

void CheckIndex(const track::BdnIndex& index) {
  XSUB_FUZZ_CHECK(index.frameWidth > 0 && index.frameHeight > 0, "no frame size");
  XSUB_FUZZ_CHECK(track::ParseFrameRate(track::FrameRateText(index.rate), index.rate.dropFrame),
                  "a frame rate that does not read back");
  for (const track::BdnEvent& event : index.events) {
    XSUB_FUZZ_CHECK(event.startMs <= event.endMs && event.endMs <= kMaxTimeMs,
                    "event %d: %u to %u ms", event.place.event, event.startMs, event.endMs);
    XSUB_FUZZ_CHECK(!event.graphics.empty(), "event %d without graphics", event.place.event);
    for (const track::BdnGraphic& graphic : event.graphics) {
      XSUB_FUZZ_CHECK(graphic.width >= 1 && graphic.width <= 65535 && graphic.height >= 1 &&
                          graphic.height <= 65535,
                      "event %d: a graphic of %d x %d", event.place.event, graphic.width,
                      graphic.height);
      XSUB_FUZZ_CHECK(!graphic.file.empty(), "event %d: a graphic without a file",
                      event.place.event);
      XSUB_FUZZ_CHECK(track::ConfinedNameFault(graphic.file).empty(),
                      "event %d: a graphic named outside the folder", event.place.event);
      XSUB_FUZZ_CHECK(graphic.x >= 0 && graphic.y >= 0 &&
                          int64_t{graphic.x} + graphic.width <= index.frameWidth &&
                          int64_t{graphic.y} + graphic.height <= index.frameHeight,
                      "event %d: a graphic outside the frame", event.place.event);
    }
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  const fuzz::ExactBlock input(data, size);
  track::BdnReadOptions options;
  options.fallbackWidth = 1920;
  options.fallbackHeight = 1080;
  track::Report lenient;
  lenient.keepGoing = true;
  std::size_t keptEvents = 0;
  bool lenientThrew = false;
  try {
    const track::BdnIndex index =
        track::ParseBdnIndex({input.data(), input.size()}, "in.xml", options, lenient);
    fuzz::CheckIndex(index);
    keptEvents = index.events.size();
  } catch (const track::TrackError&) {
    lenientThrew = true;  // a fault of the whole index: not XML, not BDN, no rate
  }
  track::Report strict;
  try {
    const track::BdnIndex index =
        track::ParseBdnIndex({input.data(), input.size()}, "in.xml", options, strict);
    XSUB_FUZZ_CHECK(!lenientThrew && lenient.problems.empty(),
                    "strict mode passed what keep-going refused");
    XSUB_FUZZ_CHECK(index.events.size() == keptEvents, "strict and keep-going disagree");
  } catch (const track::TrackError& error) {
    XSUB_FUZZ_CHECK(lenientThrew || !lenient.problems.empty(),
                    "strict mode failed on what keep-going passed: %s", error.what());
  }
  return 0;
}
