#include "track/fit/picture_parts.h"

#include <algorithm>

namespace xsub::track {
namespace {

std::size_t Index(int64_t value) { return static_cast<std::size_t>(value); }

// drawn(row, x) tells whether pixel x of row (a pointer to the row's first pixel) draws.
template <typename Drawn>
std::vector<PixelBox> Bands(const uint8_t* pixels, int64_t width, int64_t height,
                            std::size_t rowBytes, Drawn drawn) {
  std::vector<PixelBox> parts;
  bool inPart = false;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + Index(y) * rowBytes;
    int64_t first = 0;
    while (first < width && !drawn(row, first)) ++first;
    if (first == width) {
      inPart = false;
      continue;
    }
    int64_t last = width - 1;
    while (!drawn(row, last)) --last;
    if (!inPart) {
      parts.push_back({first, y, last + 1 - first, 1});
      inPart = true;
      continue;
    }
    PixelBox& part = parts.back();
    const int64_t right = std::max(part.left + part.width, last + 1);
    part.left = std::min(part.left, first);
    part.width = right - part.left;
    part.height = y + 1 - part.top;
  }
  return parts;
}

}  // namespace

std::vector<PixelBox> DrawnParts(const RgbaPicture& picture) {
  return Bands(picture.rgba.data(), picture.width, picture.height, Index(picture.width) * 4,
               [](const uint8_t* row, int64_t x) { return row[Index(x) * 4 + 3] != 0; });
}

std::vector<PixelBox> DrawnParts(const IndexedPicture& exact) {
  return Bands(exact.indices.data(), exact.width, exact.height, Index(exact.width),
               [](const uint8_t* row, int64_t x) { return row[Index(x)] != 0; });
}

PlacedPixels MoveParts(std::span<const uint8_t> pixels, int64_t width, std::size_t pixelBytes,
                       int64_t left, int64_t top, std::span<const PartMove> moves) {
  PlacedPixels placed;
  if (moves.empty()) return placed;
  int64_t right = 0, bottom = 0;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const PixelBox& drawn = moves[i].drawn;
    const int64_t movedLeft = drawn.left + moves[i].move.x;
    const int64_t movedTop = drawn.top + moves[i].move.y;
    if (i == 0) {
      placed.left = movedLeft, placed.top = movedTop;
      right = movedLeft + drawn.width, bottom = movedTop + drawn.height;
      continue;
    }
    placed.left = std::min(placed.left, movedLeft);
    placed.top = std::min(placed.top, movedTop);
    right = std::max(right, movedLeft + drawn.width);
    bottom = std::max(bottom, movedTop + drawn.height);
  }
  placed.width = right - placed.left;
  placed.height = bottom - placed.top;
  placed.pixels.assign(Index(placed.width * placed.height) * pixelBytes, 0);
  const std::size_t fromRow = Index(width) * pixelBytes;
  const std::size_t toRow = Index(placed.width) * pixelBytes;
  for (const PartMove& part : moves) {
    const PixelBox& drawn = part.drawn;
    for (int64_t row = 0; row < drawn.height; ++row) {
      const uint8_t* from = pixels.data() + Index(drawn.top - top + row) * fromRow +
                            Index(drawn.left - left) * pixelBytes;
      uint8_t* to = placed.pixels.data() +
                    Index(drawn.top + part.move.y - placed.top + row) * toRow +
                    Index(drawn.left + part.move.x - placed.left) * pixelBytes;
      for (int64_t x = 0; x < drawn.width; ++x, from += pixelBytes, to += pixelBytes) {
        if (from[pixelBytes - 1] != 0) std::copy_n(from, pixelBytes, to);
      }
    }
  }
  return placed;
}

}  // namespace xsub::track
