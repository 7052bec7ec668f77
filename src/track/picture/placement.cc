#include "xsub/track/placement.hpp"

#include <algorithm>
#include <string>

namespace xsub::track {
namespace {

constexpr int64_t kLowestPosition = -32768;
constexpr int64_t kHighestPosition = 65535;

// How far along an axis of frameSize a picture of size goes: flush with the start, centred
// (rounded toward the start) or flush with the end, margin in from the side it is flush with.
int64_t Offset(int64_t frameSize, int64_t size, int64_t margin, int side) {
  if (side < 0) return margin;
  if (side > 0) return frameSize - size - margin;
  const int64_t room = frameSize - size;
  return room >= 0 ? room / 2 : -((-room + 1) / 2);
}

}  // namespace

CropBox FindDrawnBox(std::span<const uint8_t> indices, uint32_t width, uint32_t height) {
  uint32_t left = width, right = 0, top = height, bottom = 0;
  bool any = false;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* const row = &indices[std::size_t{y} * width];
    for (uint32_t x = 0; x < width; ++x) {
      if (row[x] == 0) continue;
      any = true;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (!any) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

std::vector<uint8_t> Cut(std::span<const uint8_t> indices, uint32_t width, const CropBox& box) {
  std::vector<uint8_t> kept(std::size_t{box.width} * box.height);
  for (uint32_t y = 0; y < box.height; ++y) {
    const auto from = indices.subspan(std::size_t{box.top + y} * width + box.left, box.width);
    std::copy(from.begin(), from.end(),
              kept.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * box.width));
  }
  return kept;
}

Result<Position> PlaceInFrame(const ScreenFrame& frame, const Alignment& alignment,
                              const Margin& margin, uint32_t width, uint32_t height) {
  using H = Alignment::Horizontal;
  using V = Alignment::Vertical;
  const int horizontalSide = alignment.horizontal == H::kLeft    ? -1
                             : alignment.horizontal == H::kRight ? 1
                                                                 : 0;
  const int verticalSide = alignment.vertical == V::kTop      ? -1
                           : alignment.vertical == V::kBottom ? 1
                                                              : 0;
  const int64_t x = Offset(frame.width, width, margin.x, horizontalSide);
  const int64_t y = Offset(frame.height, height, margin.y, verticalSide);
  for (const int64_t value : {x, y}) {
    if (value < kLowestPosition || value > kHighestPosition) {
      return Error{Errc::kPositionOutOfRange,
                   "a " + std::to_string(width) + " x " + std::to_string(height) +
                       " picture in a " + std::to_string(frame.width) + " x " +
                       std::to_string(frame.height) + " frame goes to " + std::to_string(x) + "," +
                       std::to_string(y) + ", outside the -32768 to 65535 a packet holds"};
    }
  }
  return Position{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

int32_t ScreenPosition(uint16_t stored) {
  return stored < 0x8000 ? int32_t{stored} : int32_t{stored} - 0x10000;
}

std::vector<uint8_t> DrawInFrame(std::span<const uint8_t> indices, uint32_t width, uint32_t height,
                                 Position at, const ScreenFrame& frame) {
  std::vector<uint8_t> framed(std::size_t{frame.width} * frame.height, 0);
  // The columns and rows of the picture that land inside the frame.
  const int64_t firstX = std::max<int64_t>(0, -int64_t{at.x});
  const int64_t endX = std::min<int64_t>(width, int64_t{frame.width} - at.x);
  const int64_t firstY = std::max<int64_t>(0, -int64_t{at.y});
  const int64_t endY = std::min<int64_t>(height, int64_t{frame.height} - at.y);
  for (int64_t y = firstY; y < endY; ++y) {
    for (int64_t x = firstX; x < endX; ++x) {
      framed[static_cast<std::size_t>((y + at.y) * frame.width + x + at.x)] =
          indices[static_cast<std::size_t>(y * width + x)];
    }
  }
  return framed;
}

}  // namespace xsub::track
