// The public entry points of the reducer.
#include "xsub/reduce.hpp"

#include <algorithm>
#include <cstdlib>

#include "reduce/palette_search.h"
#include "reduce/reduction_steps.h"

namespace xsub::reduce {
namespace {

// The previous picture's colours are kept while they cost at most this share more than the
// colours found afresh: a difference too small to see, against a change of colour that is seen.
constexpr int64_t kPreviousSlackShare = 32;

// Whether each of the pinned inks has an entry of palette that keeps them as a pinned entry must.
bool HoldsEach(const Palette& palette, const std::vector<PinnedInk>& pinned) {
  return std::all_of(pinned.begin(), pinned.end(), [&](const PinnedInk& ink) {
    return std::any_of(palette.begin(), palette.end(),
                       [&](const Color& entry) { return KeepsInks(entry, ink); });
  });
}

// The entries of previous that hold the pinned inks, each where it was, and the others searched
// afresh: a text colour does not drift from one picture to the next while it is held.
Palette SearchHeld(const Targets& targets, const ColorHistogram& histogram,
                   const std::vector<PinnedInk>& pinned, const Palette& previous) {
  std::vector<PinnedInk> held;
  std::vector<std::size_t> heldAt;
  for (const PinnedInk& ink : pinned) {
    for (std::size_t entry = 0; entry < previous.size(); ++entry) {
      if (!KeepsInks(previous[entry], ink)) continue;
      if (std::find(heldAt.begin(), heldAt.end(), entry) == heldAt.end()) {
        held.push_back({previous[entry], {}, true});
        heldAt.push_back(entry);
      }
      break;
    }
  }
  const Palette searched = SearchPalette(targets, histogram.entries(), held);
  Palette palette{};
  std::size_t next = held.size();
  for (std::size_t entry = 0; entry < palette.size(); ++entry) {
    const auto at = std::find(heldAt.begin(), heldAt.end(), entry);
    palette[entry] = at != heldAt.end() ? searched[static_cast<std::size_t>(at - heldAt.begin())]
                                        : searched[next++];
  }
  return palette;
}

Palette SearchWithInks(const Targets& targets, const ColorHistogram& histogram,
                       const std::vector<PinnedInk>& pinned,
                       const std::optional<Palette>& previous) {
  const Palette found = SearchPalette(targets, histogram.entries(), pinned);
  if (!previous || !HoldsEach(*previous, pinned)) return found;
  const int64_t foundCost = TotalCost(targets.weighted, found);
  const int64_t previousCost = TotalCost(targets.weighted, *previous);
  if (previousCost <= foundCost + foundCost / kPreviousSlackShare) return *previous;
  return SearchHeld(targets, histogram, pinned, *previous);
}

template <typename AnyImage>
Result<Reduction> ReduceAfter(const AnyImage& image, const Options& options,
                              const std::optional<Palette>& previous) {
  ReductionRequest request;
  request.dither = options.dither;
  if (options.colors) {
    const Palette fixed = *options.colors;
    request.clearUnused = false;
    Result<Reduction> result =
        ReduceImage(image, request,
                    [&fixed](const Targets&, const ColorHistogram&, const std::vector<PinnedInk>&) {
                      return fixed;
                    });
    // The caller's colours come back as given, even for an image that shows nothing.
    if (result) result->colors = fixed;
    return result;
  }
  request.previous = previous;
  return ReduceImage(image, request,
                     [&previous](const Targets& targets, const ColorHistogram& histogram,
                                 const std::vector<PinnedInk>& pinned) {
                       return SearchWithInks(targets, histogram, pinned, previous);
                     });
}

}  // namespace

Result<Reduction> Reduce(const Image& image, const Options& options) {
  return ReduceAfter(image, options, std::nullopt);
}

Result<Reduction> Reduce(const Image& image, const Options& options, const Palette& previous) {
  return ReduceAfter(image, options, previous);
}

Result<Reduction> ReduceIndexed(const IndexedImage& image, const Options& options) {
  return ReduceAfter(image, options, std::nullopt);
}

Result<Reduction> ReduceIndexed(const IndexedImage& image, const Options& options,
                                const Palette& previous) {
  return ReduceAfter(image, options, previous);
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
    case Errc::kIndexPastPalette:
      return "index-past-palette";
  }
  return "unknown";
}

}  // namespace xsub::reduce
