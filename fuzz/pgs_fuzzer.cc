// The PGS reader on any bytes: segments, display sets and epochs, palettes, objects split over
// segments, compositions and the run-length code, with the checks of disc_checks.h.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "disc_checks.h"
#include "fuzz_support.h"
#include "track/pgs/pgs_track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  const fuzz::ExactBlock input(data, size);
  fuzz::CheckBothModes([&](track::Report& report) {
    track::DiscReadOptions options;
    options.fallbackWidth = 720;
    options.fallbackHeight = 480;
    // As a file is read: objects decoded from the stream's own bytes, which outlive the track.
    const std::shared_ptr<const void> owner(input.data(), [](const void*) {});
    return track::ReadPgsStream({input.data(), input.size()}, "in.sup", options, fuzz::FuzzLimits(),
                                report, owner);
  });
  return 0;
}
