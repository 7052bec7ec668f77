#include "track/pipeline/frame_rules.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "track/picture/packet_pixels.h"

namespace xsub::track {
namespace {

// The crop's area becomes the frame, pictures reaching outside it move in, the area is resized
// to the target frame and the times are shifted and retimed. A picture that resizes to nothing
// shows nothing, and one whose new times leave what a packet holds is left out: neither becomes
// a packet.
bool FitToVideo(TimedPicture& timed, const FrameContext& frame) {
  if (!frame.fit) return true;
  const std::array<int32_t, 4> placed = {timed.left, timed.top, timed.picture.width,
                                         timed.picture.height};
  FitTally tally;
  std::optional<TimedPicture> fitted = frame.fit->Apply(std::move(timed), tally);
  frame.fitCounts->Add(tally);
  if (!fitted || fitted->picture.width == 0 || fitted->picture.height == 0) return false;
  timed = std::move(*fitted);
  // The events' areas are in the pixels as rendered, which a resize or a crop moves.
  if (placed !=
      std::array<int32_t, 4>{timed.left, timed.top, timed.picture.width, timed.picture.height}) {
    timed.eventAreas.clear();
  }
  return true;
}

bool Fits(const TimedPicture&, const FrameContext& frame) { return frame.fit != nullptr; }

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
  AddTransparentRowAbove(timed.picture);
  for (EventArea& area : timed.eventAreas) ++area.top;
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
    {FitToVideo, Fits},
    {KeepEvenRowsInFrame, OddAtTheBottom},
};

}  // namespace

FrameContext OutputFrame(int32_t inputWidth, int32_t inputHeight, const FrameOptions& options) {
  const ScreenFrame input{static_cast<uint32_t>(inputWidth), static_cast<uint32_t>(inputHeight)};
  auto fit =
      std::make_shared<const PictureFit>(options.fit, options.fit.sourceFrame.value_or(input));
  const ScreenFrame target = fit->geometry().target;
  FrameContext frame{inputWidth,
                     inputHeight,
                     static_cast<int32_t>(target.width),
                     static_cast<int32_t>(target.height),
                     &options,
                     nullptr,
                     nullptr};
  if (fit->ChangesAnything()) {
    frame.fit = std::move(fit);
    frame.fitCounts = std::make_shared<FitCounts>();
  }
  return frame;
}

void TellStageNotes(const FrameContext& frame, Report& report) {
  if (!frame.fit) return;
  for (std::string& note : frame.fit->Notes(frame.fitCounts->Total())) {
    report.Note(std::move(note));
  }
}

BdnDescription DescriptionInFrame(BdnDescription bdn, const FrameContext& frame) {
  bdn.videoFormat = FittedVideoFormat(
      bdn.videoFormat, {static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height)});
  return bdn;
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
