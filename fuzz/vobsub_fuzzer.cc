// The VobSub reader on any index and stream: the input's first two bytes give the length of the
// .idx text that follows, the rest is the .sub. Every track of the index is read, with the
// checks of disc_checks.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "disc_checks.h"
#include "fuzz_support.h"
#include "track/vobsub/vobsub_index.h"
#include "track/vobsub/vobsub_track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  if (size < 2) return 0;
  const std::size_t idxSize =
      std::min<std::size_t>((std::size_t{data[0]} << 8) | data[1], size - 2);
  const fuzz::ExactBlock idx(data + 2, idxSize);
  const fuzz::ExactBlock sub(data + 2 + idxSize, size - 2 - idxSize);
  const std::string_view text(reinterpret_cast<const char*>(idx.data()), idx.size());
  track::Report indexReport;
  indexReport.keepGoing = true;
  const track::VobSubIndex index = track::ParseVobSubIndex(text, "in.idx", indexReport);
  for (const track::VobSubLanguage& language : index.languages) {
    fuzz::CheckBothModes([&](track::Report& report) {
      // The index's own faults count in both modes, as a conversion meets them first.
      const track::VobSubIndex read = track::ParseVobSubIndex(text, "in.idx", report);
      track::DiscReadOptions options;
      options.fallbackWidth = 720;
      options.fallbackHeight = 576;
      const track::VobSubLanguage* same = nullptr;
      for (const track::VobSubLanguage& candidate : read.languages) {
        if (candidate.line == language.line) same = &candidate;
      }
      if (same == nullptr) throw track::TrackError({{"in.idx"}, "the track is gone"});
      return track::ReadVobSubLanguage(read, *same, {sub.data(), sub.size()}, "in.idx", "in.sub",
                                       options, fuzz::FuzzLimits(), report);
    });
  }
  return 0;
}
