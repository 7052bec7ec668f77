// One palette for a whole track: the histograms of all its images counted together, and the
// inks of each image's text, so that a colour of few images (a yellow sign among white lines)
// keeps an entry of its own where three are enough.
#include <algorithm>
#include <map>
#include <string>

#include "reduce/color_histogram.h"
#include "reduce/image_check.h"
#include "reduce/inks.h"
#include "reduce/palette_search.h"
#include "reduce/picture_survey.h"
#include "reduce/pixel_mapping.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce {
namespace {

// The per-value sums hold 2^64 / (255^2 * 3) pixels; stop well short of that.
constexpr uint64_t kMaxTrackPixels = uint64_t{1} << 40;

struct InkTally {
  uint64_t images = 0;
  uint64_t pixels = 0;
};

// The text inks of one image, by their look.
std::vector<InkValue> TextInksOf(const Image& image) {
  Stretches stretches;
  const PictureSurvey survey = SurveyRgba(image, stretches);
  if (survey.histogram.pixels() == 0) return {};
  std::vector<InkValue> inks = FindInks(survey, BuildTargets(survey.histogram), std::nullopt);
  std::erase_if(inks, [](const InkValue& ink) { return !ink.text; });
  return inks;
}

// The text colours of the most images (then of the most pixels), up to three.
std::vector<PinnedInk> PinnedTextInks(const std::map<Color, InkTally>& tallies) {
  std::vector<std::pair<Color, InkTally>> inks(tallies.begin(), tallies.end());
  std::stable_sort(inks.begin(), inks.end(), [](const auto& a, const auto& b) {
    if (a.second.images != b.second.images) return a.second.images > b.second.images;
    return a.second.pixels > b.second.pixels;
  });
  std::vector<PinnedInk> pinned;
  for (std::size_t i = 0; i < inks.size() && i < 3; ++i) {
    pinned.push_back({inks[i].first, {inks[i].first}});
  }
  return pinned;
}

}  // namespace

struct SharedPalette::State {
  ColorHistogram histogram;
  uint64_t pixelsAdded = 0;
  std::map<Color, InkTally> textInks;
};

SharedPalette::SharedPalette() : state_(new State) {}
SharedPalette::~SharedPalette() { delete state_; }
SharedPalette::SharedPalette(SharedPalette&& other) noexcept : state_(other.state_) {
  other.state_ = nullptr;
}
SharedPalette& SharedPalette::operator=(SharedPalette&& other) noexcept {
  // Without this test, assigning an object to itself would delete the state and lose all that was
  // counted.
  if (this != &other) {
    delete state_;
    state_ = other.state_;
    other.state_ = nullptr;
  }
  return *this;
}

Result<std::monostate> SharedPalette::Add(const Image& image) {
  if (state_ == nullptr) state_ = new State;
  if (const std::optional<Error> error = CheckImage(image)) return *error;
  const uint64_t pixels =
      uint64_t(static_cast<uint32_t>(image.width)) * static_cast<uint32_t>(image.height);
  if (pixels > kMaxTrackPixels - state_->pixelsAdded) {
    return Error{Errc::kTooManyPixels, "a shared palette takes at most 2^40 pixels, and " +
                                           std::to_string(state_->pixelsAdded + pixels) +
                                           " were given"};
  }
  state_->histogram.Add(image);
  state_->pixelsAdded += pixels;
  for (const InkValue& ink : TextInksOf(image)) {
    InkTally& tally = state_->textInks[ink.look];
    ++tally.images;
    tally.pixels += ink.pixels;
  }
  return std::monostate{};
}

Palette SharedPalette::Build() const {
  if (state_ == nullptr || state_->histogram.pixels() == 0) return Palette{};
  const ColorHistogram& histogram = state_->histogram;
  const Targets targets = BuildTargets(histogram);
  Palette palette = SearchPalette(targets, histogram.entries(), PinnedTextInks(state_->textInks));
  std::array<bool, 4> used{};
  for (const EntryChoice& choice : ChooseEntries(histogram, targets, palette, false)) {
    used[choice.nearest] = true;
  }
  for (std::size_t entry = 0; entry < 3; ++entry) {
    if (!used[entry + 1]) palette[entry] = Color{0, 0, 0};
  }
  return palette;
}

}  // namespace xsub::reduce
