#include "reduce/reduction_steps.h"

#include "reduce/faint_pictures.h"
#include "reduce/image_check.h"
#include "reduce/indexed_rows.h"
#include "reduce/indexed_survey.h"
#include "reduce/ink_entries.h"
#include "reduce/inks.h"
#include "reduce/picture_rows.h"
#include "reduce/picture_survey.h"
#include "reduce/pixel_mapping.h"
#include "reduce/shadow_colors.h"
#include "reduce/value_labels.h"

namespace xsub::reduce {
namespace {

// 16 MB: the stretches of a large 4K picture.
constexpr std::size_t kMostKeptStretches = std::size_t{1} << 21;

std::vector<uint8_t> NearestOfEach(const std::vector<EntryChoice>& choices) {
  std::vector<uint8_t> labels(choices.size());
  for (std::size_t t = 0; t < choices.size(); ++t) labels[t] = choices[t].nearest;
  return labels;
}

// Everything after the survey, the same for RGBA and for palette indices.
void ReduceSurveyed(const PictureSurvey& survey, const PictureRows& rows,
                    const ReductionRequest& request, const PaletteChooser& choose,
                    Reduction& reduction) {
  const ColorHistogram& histogram = survey.histogram;
  if (histogram.pixels() == 0) return;
  Targets targets = BuildTargets(histogram);
  const std::vector<InkValue> inks = FindInks(survey, targets, request.previous);
  const uint32_t pictureAlpha = PictureAlpha(histogram);
  EntryRules rules;
  rules.seenAlpha = SeenAlpha(pictureAlpha);
  PriceSeenAsShown(targets, histogram, rules.seenAlpha);
  reduction.colors = choose(targets, histogram, PinnedInks(inks, rows, histogram.entries().size()));
  rules.forbidden = ShadowForbidden(histogram, inks, reduction.colors);
  const std::vector<EntryChoice> choices =
      ChooseEntries(histogram, targets, reduction.colors, request.dither, rules);
  std::vector<uint8_t> labels =
      request.dither ? NearestOfEach(choices) : LabelValues(survey, choices);
  const std::vector<bool> faintLinesHidden =
      request.dither ? std::vector<bool>{} : WholeFaintLines(survey, rows, choices, labels);
  // A faint step hidden whole loses no colour: it is the fade's, not the reducer's, choice.
  const bool hiddenWhole = IsFaint(pictureAlpha) && !request.dither &&
                           HidingErrsLess(survey, targets, reduction.colors, labels);
  if (hiddenWhole) labels.assign(labels.size(), 0);
  const uint32_t used = request.dither ? MapDithered(rows, choices, reduction.indices.data())
                                       : rows.MapLabels(labels, reduction.indices.data());
  reduction.nothingToShow = (used & ~1u) == 0;
  if (!hiddenWhole) {
    // Nor does a faint line hidden whole.
    std::vector<InkValue> told;
    for (const InkValue& ink : inks) {
      if (faintLinesHidden.empty() || !faintLinesHidden[ink.entry]) told.push_back(ink);
    }
    reduction.inksLost = LostInks(told, histogram, choices, labels, reduction.colors);
  }
  for (uint32_t entry = 0; request.clearUnused && entry < 3; ++entry) {
    if ((used & 2u << entry) == 0) reduction.colors[entry] = Color{0, 0, 0};
  }
}

template <typename AnyImage>
std::optional<Result<Reduction>> Start(const AnyImage& image, Reduction& reduction) {
  if (const std::optional<Error> error = CheckImage(image)) return Result<Reduction>(*error);
  reduction.width = image.width;
  reduction.height = image.height;
  if (IsEmpty(image)) return Result<Reduction>(std::move(reduction));
  reduction.indices.assign(PixelCount(image), 0);
  return std::nullopt;
}

}  // namespace

Result<Reduction> ReduceImage(const Image& image, const ReductionRequest& request,
                              const PaletteChooser& choose) {
  Reduction reduction;
  if (std::optional<Result<Reduction>> early = Start(image, reduction)) return std::move(*early);
  // Where the values lie. Each thread keeps the lists' memory from one picture to the next, as
  // memory new from the system costs a page fault a page; lists grown past a large picture's
  // are given back.
  thread_local Stretches stretches;
  const PictureSurvey survey = SurveyRgba(image, stretches);
  ReduceSurveyed(survey, RgbaRows(image, stretches), request, choose, reduction);
  if (stretches.all.capacity() > kMostKeptStretches) stretches = {};
  return reduction;
}

Result<Reduction> ReduceImage(const IndexedImage& image, const ReductionRequest& request,
                              const PaletteChooser& choose) {
  Reduction reduction;
  if (std::optional<Result<Reduction>> early = Start(image, reduction)) return std::move(*early);
  PictureSurvey survey;
  std::array<uint32_t, 256> entryOfIndex{};
  if (const std::optional<Error> error = SurveyIndexed(image, survey, entryOfIndex)) return *error;
  ReduceSurveyed(survey, IndexedRows(image, entryOfIndex), request, choose, reduction);
  return reduction;
}

}  // namespace xsub::reduce
