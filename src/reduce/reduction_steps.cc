/*
 * Reduces one image in a fixed order: check it, count its values into a histogram, let the
 * caller's chooser pick the palette, price the choices of each value, then write an index for each
 * pixel. The positions filled while counting lead the mapping from a shown pixel to its entry, so
 * both steps must see the same image.
 */
#include "reduction_steps.h"

#include "image_check.h"
#include "pixel_mapping.h"

namespace xsub::reduce {

Result<Reduction> ReduceImage(const Image& image, bool dither, const PaletteChooser& choose,
                              bool clearUnused) {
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
  // Nothing was counted, so the indices stay all 0 and the chooser is not called.
  if (histogram.pixels() == 0) return reduction;

  const Targets targets = BuildTargets(histogram);
  reduction.colors = choose(targets, histogram);
  const std::vector<EntryChoice> choices =
      ChooseEntries(histogram, targets, reduction.colors, dither);
  const uint32_t used = MapPixels(image, positions, choices, dither, reduction.indices.data());
  reduction.nothingToShow = (used & ~1u) == 0;
  for (uint32_t entry = 0; clearUnused && entry < 3; ++entry) {
    // colors[0] belongs to index 1, hence 2u rather than 1u: with used = 0b1010, indices 1 and 3
    // occur and only colors[1] is cleared.
    if ((used & 2u << entry) == 0) reduction.colors[entry] = Color{0, 0, 0};
  }
  return reduction;
}

}  // namespace xsub::reduce
