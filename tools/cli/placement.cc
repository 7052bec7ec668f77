#include "cli/placement.h"

#include <algorithm>
#include <string>

#include "cli/tool_error.h"

namespace xsub::tool {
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

CropBox FindDrawnBox(const IndexedImage& picture) {
  uint32_t left = picture.width, right = 0, top = picture.height, bottom = 0;
  bool any = false;
  for (uint32_t y = 0; y < picture.height; ++y) {
    const uint8_t* const row = &picture.indices[std::size_t{y} * picture.width];
    for (uint32_t x = 0; x < picture.width; ++x) {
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

IndexedImage Cut(IndexedImage picture, const CropBox& box) {
  std::vector<uint8_t> kept(std::size_t{box.width} * box.height);
  for (uint32_t y = 0; y < box.height; ++y) {
    const auto from =
        picture.indices.begin() +
        static_cast<std::ptrdiff_t>(std::size_t{box.top + y} * picture.width + box.left);
    std::copy(from, from + box.width,
              kept.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * box.width));
  }
  picture.indices = std::move(kept);
  picture.width = box.width;
  picture.height = box.height;
  return picture;
}

Position PlaceInFrame(const FrameSize& frame, const Alignment& alignment, const Margin& margin,
                      uint32_t width, uint32_t height) {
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
      throw ToolError("a " + std::to_string(width) + " x " + std::to_string(height) +
                      " picture in a " + std::to_string(frame.width) + " x " +
                      std::to_string(frame.height) + " frame goes to " + std::to_string(x) + "," +
                      std::to_string(y) + ", outside the -32768 to 65535 a packet holds");
    }
  }
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

int32_t ScreenPosition(uint16_t stored) {
  return stored < 0x8000 ? int32_t{stored} : int32_t{stored} - 0x10000;
}

IndexedImage DrawInFrame(const IndexedImage& picture, Position at, const FrameSize& frame) {
  IndexedImage framed;
  framed.width = frame.width;
  framed.height = frame.height;
  framed.colors = picture.colors;
  framed.indices.assign(std::size_t{frame.width} * frame.height, 0);
  // The columns and rows of the picture that land inside the frame.
  const int64_t firstX = std::max<int64_t>(0, -int64_t{at.x});
  const int64_t endX = std::min<int64_t>(picture.width, int64_t{frame.width} - at.x);
  const int64_t firstY = std::max<int64_t>(0, -int64_t{at.y});
  const int64_t endY = std::min<int64_t>(picture.height, int64_t{frame.height} - at.y);
  for (int64_t y = firstY; y < endY; ++y) {
    for (int64_t x = firstX; x < endX; ++x) {
      framed.indices[static_cast<std::size_t>((y + at.y) * frame.width + x + at.x)] =
          picture.indices[static_cast<std::size_t>(y * picture.width + x)];
    }
  }
  return framed;
}

}  // namespace xsub::tool
