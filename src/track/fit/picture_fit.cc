#include "track/fit/picture_fit.h"

#include <algorithm>
#include <utility>

#include "track/fit/resize_picture.h"
#include "track/picture/packet_pixels.h"

namespace xsub::track {
namespace {

std::size_t Index(int64_t value) { return static_cast<std::size_t>(value); }

PixelBox DrawnIndices(const IndexedPicture& exact) {
  const CropBox box = FindDrawnBox(exact.indices, static_cast<uint32_t>(exact.width),
                                   static_cast<uint32_t>(exact.height));
  return {box.left, box.top, box.width, box.height};
}

// The part of timed, whose top-left pixel is at left, top, that lies in frame.
void CutToFrame(TimedPicture& timed, int64_t left, int64_t top, const ScreenFrame& frame) {
  const int64_t width = timed.exact ? timed.exact->width : timed.picture.width;
  const int64_t height = timed.exact ? timed.exact->height : timed.picture.height;
  const int64_t keptLeft = std::clamp(-left, int64_t{0}, width);
  const int64_t keptTop = std::clamp(-top, int64_t{0}, height);
  const int64_t keptWidth = std::clamp(frame.width - left, keptLeft, width) - keptLeft;
  const int64_t keptHeight = std::clamp(frame.height - top, keptTop, height) - keptTop;
  timed.left = static_cast<int32_t>(left + keptLeft);
  timed.top = static_cast<int32_t>(top + keptTop);
  if (keptWidth == width && keptHeight == height) return;
  const auto narrow = [](int64_t value) { return static_cast<int32_t>(value); };
  if (timed.exact) {
    const CropBox box{static_cast<uint32_t>(keptLeft), static_cast<uint32_t>(keptTop),
                      static_cast<uint32_t>(keptWidth), static_cast<uint32_t>(keptHeight)};
    timed.exact->indices =
        Cut(timed.exact->indices, static_cast<uint32_t>(timed.exact->width), box);
    timed.exact->width = narrow(keptWidth);
    timed.exact->height = narrow(keptHeight);
    timed.picture.width = timed.exact->width;
    timed.picture.height = timed.exact->height;
    return;
  }
  std::vector<uint8_t> kept(Index(keptWidth * keptHeight) * 4);
  for (int64_t row = 0; row < keptHeight; ++row) {
    const auto from = timed.picture.rgba.begin() +
                      static_cast<std::ptrdiff_t>(((keptTop + row) * width + keptLeft) * 4);
    std::copy(from, from + keptWidth * 4,
              kept.begin() + static_cast<std::ptrdiff_t>(row * keptWidth * 4));
  }
  timed.picture = {narrow(keptWidth), narrow(keptHeight), std::move(kept)};
}

std::string Pictures(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " picture" : " pictures");
}

}  // namespace

void FitTally::Add(const FitTally& other) {
  moved += other.moved;
  resizedAway += other.resizedAway;
  times.Add(other.times);
}

PictureFit::PictureFit(const VideoFit& fit, ScreenFrame source)
    : geometry_((CheckVideoFit(fit), PlanFit(fit, source))), retime_(fit) {}

bool PictureFit::ChangesAnything() const {
  return geometry_.cropped || geometry_.Resizes() || retime_.ChangesTimes();
}

std::optional<TimedPicture> PictureFit::Apply(TimedPicture timed, FitTally& tally) const {
  const std::optional<ShownSpan> span = retime_.Apply({timed.startMs, timed.endMs}, tally.times);
  if (!span) return std::nullopt;
  timed.startMs = span->startMs;
  timed.endMs = span->endMs;
  if (!geometry_.cropped && !geometry_.Resizes()) return timed;
  int64_t left = int64_t{timed.left} - geometry_.area.left;
  int64_t top = int64_t{timed.top} - geometry_.area.top;
  if (timed.exact && geometry_.Resizes()) {
    timed.picture = PaintIndexed(*timed.exact);
    timed.exact.reset();
  }
  if (geometry_.cropped) {
    PixelBox drawn = timed.exact ? DrawnIndices(*timed.exact) : DrawnBox(timed.picture);
    drawn.left += left;
    drawn.top += top;
    const Position move = drawn.width == 0
                              ? Position{}
                              : MoveInside(drawn, {geometry_.area.width, geometry_.area.height},
                                           geometry_.InsideMargin());
    if (move != Position{}) {
      ++tally.moved;
      left += move.x;
      top += move.y;
    }
  }
  if (!geometry_.Resizes()) {
    CutToFrame(timed, left, top, geometry_.target);
    return timed;
  }
  ResizedPicture resized = ResizePicture(std::move(timed.picture), left, top, geometry_);
  if (resized.picture.width == 0) ++tally.resizedAway;
  timed.left = resized.left;
  timed.top = resized.top;
  timed.picture = std::move(resized.picture);
  return timed;
}

std::vector<std::string> PictureFit::Notes(const FitTally& tally) const {
  std::vector<std::string> notes;
  if (tally.moved != 0) {
    const VideoCrop& area = geometry_.area;
    notes.push_back(Pictures(tally.moved) + " reached outside the video crop " +
                    std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                    std::to_string(area.left) + "+" + std::to_string(area.top) +
                    " and moved inside it");
  }
  if (tally.resizedAway != 0) {
    const ScreenFrame& target = geometry_.target;
    notes.push_back(Pictures(tally.resizedAway) + " showed nothing once resized to " +
                    std::to_string(target.width) + "x" + std::to_string(target.height) +
                    (tally.resizedAway == 1 ? " and was left out" : " and were left out"));
  }
  if (std::optional<std::string> note = RetimeNote(tally.times)) notes.push_back(std::move(*note));
  return notes;
}

}  // namespace xsub::track
