#include "reduction_steps.h"

#include <algorithm>

#include "image_check.h"
#include "pixel_mapping.h"

namespace xsub::reduce {

Result<Reduction> ReduceImage(const Image& image, bool dither, const PaletteChooser& choose) {
  if (const std::optional<Error> error = CheckImage(image)) return *error;
  Reduction reduction;
  reduction.width = image.width;
  reduction.height = image.height;
  if (IsEmpty(image)) return reduction;
  reduction.indices.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  ColorHistogram histogram;
  histogram.Add(image);
  if (histogram.pixels() == 0) return reduction;

  const Targets targets = BuildTargets(histogram);
  reduction.colors = choose(targets, histogram);
  const std::vector<EntryChoice> choices =
      ChooseEntries(histogram, targets, reduction.colors, dither);
  MapPixels(image, histogram, choices, dither, reduction.indices.data());
  reduction.nothingToShow = std::all_of(reduction.indices.begin(), reduction.indices.end(),
                                        [](uint8_t index) { return index == 0; });
  return reduction;
}

void ClearUnusedColors(Reduction& reduction) {
  std::array<bool, 4> used{};
  for (const uint8_t index : reduction.indices) used[index] = true;
  for (std::size_t entry = 0; entry < 3; ++entry) {
    if (!used[entry + 1]) reduction.colors[entry] = Color{0, 0, 0};
  }
}

}  // namespace xsub::reduce
