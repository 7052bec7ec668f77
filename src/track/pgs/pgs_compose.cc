#include "track/pgs/pgs_compose.h"

#include <cstring>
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
  return placed;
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
  return std::nullopt;
}

}  // namespace xsub::track
