#include "track/pgs/pgs_compose.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "track/pgs/pgs_rle.h"

namespace xsub::track {
namespace {

PlacedPicture Colour(const PgsShownObject& shown, const std::vector<uint8_t>& indices,
                     const std::array<RgbaColor, 256>& colors) {
  const auto objectWidth = static_cast<std::size_t>(shown.object->width);
  PlacedPicture placed;
  placed.left = shown.x;
  placed.top = shown.y;
  placed.picture.width = shown.cropWidth;
  placed.picture.height = shown.cropHeight;
  const auto width = static_cast<std::size_t>(shown.cropWidth);
  placed.picture.rgba = PixelBuffer(width * 4, static_cast<std::size_t>(shown.cropHeight));
  uint8_t* out = placed.picture.rgba.data();
  for (int32_t y = 0; y < shown.cropHeight; ++y) {
    const uint8_t* row = indices.data() + static_cast<std::size_t>(shown.cropY + y) * objectWidth +
                         static_cast<std::size_t>(shown.cropX);
    for (std::size_t x = 0; x < width; ++x, out += 4) std::memcpy(out, colors[row[x]].data(), 4);
  }
  // The object's own indices beside its colours, for the reducer to count on the palette.
  PalettedPixels paletted;
  paletted.palette.assign(colors.begin(), colors.end());
  paletted.indices.reserve(width * static_cast<std::size_t>(shown.cropHeight));
  for (int32_t y = 0; y < shown.cropHeight; ++y) {
    const uint8_t* row = indices.data() + static_cast<std::size_t>(shown.cropY + y) * objectWidth +
                         static_cast<std::size_t>(shown.cropX);
    paletted.indices.insert(paletted.indices.end(), row, row + width);
  }
  placed.picture.paletted = std::move(paletted);
  return placed;
}

bool Overlap(const PlacedPicture& a, const PlacedPicture& b) {
  return a.left < b.left + b.picture.width && b.left < a.left + a.picture.width &&
         a.top < b.top + b.picture.height && b.top < a.top + a.picture.height;
}

// The indices of pieces that do not overlap, over the union of their areas (picture's), with
// an entry that shows nothing between them; nothing where they overlap or no entry is clear.
std::optional<PalettedPixels> UnionIndices(const std::vector<PlacedPicture>& pieces,
                                           const std::array<RgbaColor, 256>& colors,
                                           const PlacedPicture& picture) {
  std::size_t clear = 0;
  while (clear < colors.size() && colors[clear][3] != 0) ++clear;
  if (clear == colors.size()) return std::nullopt;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].picture.paletted) return std::nullopt;
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      if (Overlap(pieces[i], pieces[j])) return std::nullopt;
    }
  }
  const auto width = static_cast<std::size_t>(picture.picture.width);
  PalettedPixels paletted;
  paletted.palette.assign(colors.begin(), colors.end());
  paletted.indices.assign(width * static_cast<std::size_t>(picture.picture.height),
                          static_cast<uint8_t>(clear));
  for (const PlacedPicture& piece : pieces) {
    const auto pieceWidth = static_cast<std::size_t>(piece.picture.width);
    for (int32_t y = 0; y < piece.picture.height; ++y) {
      const auto from = piece.picture.paletted->indices.begin() +
                        static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * pieceWidth);
      const std::size_t at = static_cast<std::size_t>(piece.top - picture.top + y) * width +
                             static_cast<std::size_t>(piece.left - picture.left);
      std::copy(from, from + static_cast<std::ptrdiff_t>(pieceWidth),
                paletted.indices.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return paletted;
}

}  // namespace

std::optional<std::string> ComposePgs(const PgsComposition& composition, bool bt709,
                                      PlacedPicture& picture) {
  const std::array<RgbaColor, 256> colors = PgsPaletteColors(composition.palette, bt709);
  std::vector<PlacedPicture> pieces;
  // Each job decodes one picture after another: the indices keep their memory between them.
  static thread_local std::vector<uint8_t> indices;
  for (const PgsShownObject& shown : composition.objects) {
    const PgsObject& object = *shown.object;
    if (auto fault = DecodePgsRle(object.code, object.width, object.height, indices)) {
      return "object " + std::to_string(object.id) + ": " + *fault;
    }
    pieces.push_back(Colour(shown, indices, colors));
  }
  if (pieces.size() == 1) {
    picture = std::move(pieces.front());
    return std::nullopt;
  }
  std::vector<PictureView> shownPieces;
  for (const PlacedPicture& piece : pieces) {
    shownPieces.push_back({piece.left, piece.top, &piece.picture});
  }
  picture = ComposePictures(shownPieces);
  picture.picture.paletted = UnionIndices(pieces, colors, picture);
  return std::nullopt;
}

}  // namespace xsub::track
