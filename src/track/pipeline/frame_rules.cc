#include "track/pipeline/frame_rules.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace xsub::track {
namespace {

bool OddAtTheBottom(const TimedPicture& timed, const FrameContext& frame) {
  const int32_t height = timed.exact ? timed.exact->height : timed.picture.height;
  return height % 2 == 1 && timed.top > 0 && timed.top + height >= frame.height;
}

// Packets hold an even number of rows, so an odd picture gains a transparent one when it is
// encoded, below it; at the frame's bottom that row would lie outside the frame (and the track
// would be refused when read back), so there it gains the row above instead. Exact indices and
// RGBA alike.
bool KeepEvenRowsInFrame(TimedPicture& timed, const FrameContext& frame) {
  if (!OddAtTheBottom(timed, frame)) return true;
  RgbaPicture& picture = timed.picture;
  if (!picture.rgba.empty()) {
    picture.rgba.insert(picture.rgba.begin(), static_cast<std::size_t>(picture.width) * 4, 0);
  }
  ++picture.height;
  if (timed.exact) {
    IndexedPicture& exact = *timed.exact;
    exact.indices.insert(exact.indices.begin(), static_cast<std::size_t>(exact.width), 0);
    ++exact.height;
  }
  --timed.top;
  return true;
}

struct StageEntry {
  PictureStage apply;
  // Whether apply would change the picture; a stage that always may says so.
  bool (*changes)(const TimedPicture&, const FrameContext&);
};

// In the order they apply. Geometry first (where the picture lies in the frame it is written
// in), then the rules that keep it inside that frame.
constexpr StageEntry kPictureStages[] = {
    {KeepEvenRowsInFrame, OddAtTheBottom},
};

}  // namespace

FrameContext OutputFrame(int32_t inputWidth, int32_t inputHeight, const FrameOptions& options) {
  return {inputWidth, inputHeight, inputWidth, inputHeight, &options};
}

bool StagesChange(const TimedPicture& picture, const FrameContext& frame) {
  return std::any_of(std::begin(kPictureStages), std::end(kPictureStages),
                     [&](const StageEntry& stage) { return stage.changes(picture, frame); });
}

bool ApplyPictureStages(TimedPicture& picture, const FrameContext& frame) {
  for (const StageEntry& stage : kPictureStages) {
    if (!stage.apply(picture, frame)) return false;
  }
  return true;
}

bool ShowsNothing(std::span<const uint8_t> indices) {
  return std::all_of(indices.begin(), indices.end(), [](uint8_t index) { return index == 0; });
}

}  // namespace xsub::track
