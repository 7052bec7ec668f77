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

// Whether each of colors has an entry of palette as near as a pinned entry may be.
bool HoldsEach(const Palette& palette, const std::vector<Color>& colors) {
  return std::all_of(colors.begin(), colors.end(), [&](const Color& color) {
    return std::any_of(palette.begin(), palette.end(),
                       [&](const Color& entry) { return KeepsInk(entry, color); });
  });
}

Palette SearchWithInks(const Targets& targets, const ColorHistogram& histogram,
                       const std::vector<Color>& pinned, const std::optional<Palette>& previous) {
  const Palette found = SearchPalette(targets, histogram.entries(), pinned);
  if (!previous || !HoldsEach(*previous, pinned)) return found;
  const int64_t foundCost = TotalCost(targets.weighted, found);
  const int64_t previousCost = TotalCost(targets.weighted, *previous);
  return previousCost <= foundCost + foundCost / kPreviousSlackShare ? *previous : found;
}

template <typename AnyImage>
Result<Reduction> ReduceAfter(const AnyImage& image, const Options& options,
                              const std::optional<Palette>& previous) {
  ReductionRequest request;
  request.dither = options.dither;
  if (options.colors) {
    const Palette fixed = *options.colors;
    request.clearUnused = false;
    Result<Reduction> result = ReduceImage(
        image, request, [&fixed](const Targets&, const ColorHistogram&, const std::vector<Color>&) {
          return fixed;
        });
    // The caller's colours come back as given, even for an image that shows nothing.
    if (result) result->colors = fixed;
    return result;
  }
  request.previous = previous;
  return ReduceImage(image, request,
                     [&previous](const Targets& targets, const ColorHistogram& histogram,
                                 const std::vector<Color>& pinned) {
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
