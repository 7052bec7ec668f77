// The public entry points of the reducer.
#include "xsub/reduce.hpp"

#include "palette_search.h"
#include "reduction_steps.h"

namespace xsub::reduce {

// With options.colors set, the chooser ignores the image and returns those colours, and
// clearUnused is false; without them SearchPalette chooses from the histogram's entries, and
// colours that no pixel uses become black.
Result<Reduction> Reduce(const Image& image, const Options& options) {
  if (options.colors) {
    const Palette fixed = *options.colors;
    // The lambda holds fixed by reference, which works because ReduceImage calls it before
    // returning and keeps no copy of it.
    Result<Reduction> result = ReduceImage(
        image, options.dither, [&fixed](const Targets&, const ColorHistogram&) { return fixed; },
        false);
    // The caller's colours come back as given, even for an image that shows nothing.
    if (result) result->colors = fixed;
    return result;
  }
  return ReduceImage(
      image, options.dither,
      [](const Targets& targets, const ColorHistogram& h) {
        return SearchPalette(targets, h.entries());
      },
      true);
}

std::vector<uint8_t> OneIndexPerByte(const Reduction& reduction) { return reduction.indices; }

// The first pixel of a pair takes the high four bits: indices 1, 2, 3 become 0x12, 0x30. An odd
// count leaves the last low nibble 0. Rows are not padded, so with an odd width every second row
// starts in the middle of a byte.
std::vector<uint8_t> PackTwoPerByte(const Reduction& reduction) {
  std::vector<uint8_t> packed((reduction.indices.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < reduction.indices.size(); ++i) {
    const auto nibble = static_cast<uint8_t>(reduction.indices[i] & 0x0F);
    packed[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nibble << 4 : nibble);
  }
  return packed;
}

const char* Name(Errc code) noexcept {
  switch (code) {
    case Errc::kNegativeSize:
      return "negative-size";
    case Errc::kSizeTooLarge:
      return "size-too-large";
    case Errc::kStrideTooSmall:
      return "stride-too-small";
    case Errc::kMissingPixels:
      return "missing-pixels";
    case Errc::kTooManyPixels:
      return "too-many-pixels";
    case Errc::kBadIndices:
      return "bad-indices";
  }
  return "unknown";
}

}  // namespace xsub::reduce
