#include "track/fit/picture_fit.h"

#include <algorithm>
#include <utility>

#include "track/fit/picture_parts.h"
#include "track/fit/resize_picture.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/rgba_canvas.h"

namespace xsub::track {
namespace {

std::size_t Index(int64_t value) { return static_cast<std::size_t>(value); }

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

bool SameMove(const std::vector<PartMove>& moves) {
  return std::all_of(moves.begin(), moves.end(),
                     [&](const PartMove& part) { return part.move == moves.front().move; });
}

std::string Count(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string Pictures(std::size_t count) { return Count(count, "picture"); }

std::string CropName(const VideoCrop& area) {
  return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
         std::to_string(area.left) + "+" + std::to_string(area.top);
}

}  // namespace

void FitTally::Add(const FitTally& other) {
  moved += other.moved;
  cut += other.cut;
  rowsCut += other.rowsCut;
  columnsCut += other.columnsCut;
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
  if (geometry_.cropped) MoveInsideTheArea(timed, left, top, tally);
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

void PictureFit::MoveInsideTheArea(TimedPicture& timed, int64_t& left, int64_t& top,
                                   FitTally& tally) const {
  std::vector<PixelBox> parts = timed.exact ? DrawnParts(*timed.exact) : DrawnParts(timed.picture);
  if (parts.empty()) return;
  for (PixelBox& part : parts) {
    part.left += left;
    part.top += top;
  }
  const ScreenFrame area{geometry_.area.width, geometry_.area.height};
  const std::vector<PartMove> moves = MovePartsInside(parts, area, geometry_.InsideMargin());
  bool cut = false;
  for (const PartMove& part : moves) {
    const int64_t rows = std::max(int64_t{0}, part.drawn.height - int64_t{area.height});
    const int64_t columns = std::max(int64_t{0}, part.drawn.width - int64_t{area.width});
    tally.rowsCut += static_cast<std::size_t>(rows);
    tally.columnsCut += static_cast<std::size_t>(columns);
    cut = cut || rows != 0 || columns != 0;
  }
  tally.cut += cut ? 1 : 0;
  if (std::none_of(moves.begin(), moves.end(),
                   [](const PartMove& part) { return part.move != Position{}; })) {
    return;
  }
  ++tally.moved;
  // A picture moved whole keeps its pixels as they are.
  if (SameMove(moves)) {
    left += moves.front().move.x;
    top += moves.front().move.y;
    return;
  }
  const auto narrow = [](int64_t value) { return static_cast<int32_t>(value); };
  if (timed.exact) {
    IndexedPicture& exact = *timed.exact;
    PlacedPixels placed = MoveParts(exact.indices, exact.width, 1, left, top, moves);
    exact.indices = std::move(placed.pixels);
    exact.width = narrow(placed.width);
    exact.height = narrow(placed.height);
    timed.picture.width = exact.width;
    timed.picture.height = exact.height;
    left = placed.left;
    top = placed.top;
    return;
  }
  PlacedPixels placed = MoveParts(timed.picture.rgba, timed.picture.width, 4, left, top, moves);
  RecyclePixels(std::move(timed.picture.rgba));
  timed.picture = {narrow(placed.width), narrow(placed.height), std::move(placed.pixels)};
  left = placed.left;
  top = placed.top;
}

std::vector<std::string> PictureFit::Notes(const FitTally& tally) const {
  std::vector<std::string> notes;
  const std::string crop = CropName(geometry_.area);
  if (tally.moved != 0) {
    notes.push_back(Pictures(tally.moved) + " reached outside the video crop " + crop +
                    " and moved inside it");
  }
  if (tally.cut != 0) {
    const bool rows = tally.rowsCut != 0;
    const bool columns = tally.columnsCut != 0;
    const std::string larger = rows && columns ? "taller and wider" : rows ? "taller" : "wider";
    const std::string lost =
        rows && columns ? Count(tally.rowsCut, "row") + " and " + Count(tally.columnsCut, "column")
        : rows          ? Count(tally.rowsCut, "row")
                        : Count(tally.columnsCut, "column");
    notes.push_back(Pictures(tally.cut) + " held a part " + larger + " than the video crop " +
                    crop + ", centred on it and cut to it: " + lost + " lost");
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
