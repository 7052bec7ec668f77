#include "reduction_steps.h"

#include "image_check.h"
#include "pixel_mapping.h"
#include "value_labels.h"

namespace xsub::reduce {
namespace {

std::vector<uint8_t> NearestOfEach(const std::vector<EntryChoice>& choices) {
  std::vector<uint8_t> labels(choices.size());
  for (std::size_t t = 0; t < choices.size(); ++t) labels[t] = choices[t].nearest;
  return labels;
}

}  // namespace

Result<Reduction> ReduceImage(const Image& image, const ReductionRequest& request,
                              const PaletteChooser& choose) {
  if (const std::optional<Error> error = CheckImage(image)) return *error;
  Reduction reduction;
  reduction.width = image.width;
  reduction.height = image.height;
  if (IsEmpty(image)) return reduction;
  reduction.indices.assign(PixelCount(image), 0);
  ColorHistogram histogram;
  std::vector<uint32_t> positions;
  positions.reserve(reduction.indices.size());  // only the pages written are ever touched
  histogram.Add(image, &positions);
  if (histogram.pixels() == 0) return reduction;

  const Targets targets = BuildTargets(histogram);
  const std::vector<InkValue> inks =
      FindInks(image, positions, histogram, targets, request.previous);
  reduction.colors = choose(targets, histogram, inks);
  const std::vector<EntryChoice> choices =
      ChooseEntries(histogram, targets, reduction.colors, request.dither);
  const std::vector<uint8_t> labels =
      request.dither ? NearestOfEach(choices) : LabelValues(image, positions, choices);
  const uint32_t used =
      MapPixels(image, positions, choices, labels, request.dither, reduction.indices.data());
  reduction.nothingToShow = (used & ~1u) == 0;
  reduction.inksLost = LostInks(inks, histogram, choices, labels);
  for (uint32_t entry = 0; request.clearUnused && entry < 3; ++entry) {
    if ((used & 2u << entry) == 0) reduction.colors[entry] = Color{0, 0, 0};
  }
  return reduction;
}

}  // namespace xsub::reduce
