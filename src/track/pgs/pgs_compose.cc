#include "track/pgs/pgs_compose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "track/pgs/pgs_rle.h"

namespace xsub::track {
namespace {

struct Area {
  int32_t left = std::numeric_limits<int32_t>::max();
  int32_t top = std::numeric_limits<int32_t>::max();
  int32_t right = 0;  // exclusive
  int32_t bottom = 0;
};

Area UnionOfShown(const PgsComposition& composition) {
  Area area;
  for (const PgsShownObject& shown : composition.objects) {
    area.left = std::min(area.left, shown.x);
    area.top = std::min(area.top, shown.y);
    area.right = std::max(area.right, shown.x + shown.cropWidth);
    area.bottom = std::max(area.bottom, shown.y + shown.cropHeight);
  }
  return area;
}

// Where two objects overlap, the later one is drawn over the earlier, straight alpha over
// straight alpha; elsewhere each pixel is the palette's colour as it is.
void DrawOver(uint8_t* at, const RgbaColor& color) {
  const uint8_t below = at[3];
  if (below == 0 || color[3] == 255) {
    std::memcpy(at, color.data(), 4);
    return;
  }
  if (color[3] == 0) return;
  const float alpha = static_cast<float>(color[3]) / 255.0f;
  const float keep = static_cast<float>(below) / 255.0f * (1.0f - alpha);
  const float out = alpha + keep;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const float mixed =
        (static_cast<float>(color[channel]) * alpha + static_cast<float>(at[channel]) * keep) / out;
    at[channel] = static_cast<uint8_t>(std::lround(mixed));
  }
  at[3] = static_cast<uint8_t>(std::lround(out * 255.0f));
}

// The rows of the object that its placements show, decoded once: rows first to last - 1.
struct ObjectRows {
  int32_t first = 0;
  int32_t last = 0;
  std::vector<uint8_t> indices;
};

MaybeFault DecodeShownRows(const PgsComposition& composition, const PgsObject& object,
                           ObjectRows& rows) {
  rows.first = object.height;
  rows.last = 0;
  for (const PgsShownObject& shown : composition.objects) {
    if (shown.object.get() != &object) continue;
    rows.first = std::min(rows.first, shown.cropY);
    rows.last = std::max(rows.last, shown.cropY + shown.cropHeight);
  }
  const auto width = static_cast<std::size_t>(object.width);
  rows.indices.resize(width * static_cast<std::size_t>(rows.last - rows.first));
  PgsRleLines lines(object.code, object.width, object.height);
  for (int32_t y = 0; y < object.height; ++y) {
    uint8_t* row = y >= rows.first && y < rows.last
                       ? rows.indices.data() + static_cast<std::size_t>(y - rows.first) * width
                       : nullptr;
    const uint8_t* above = row != nullptr && y > rows.first ? row - width : nullptr;
    if (auto fault = lines.Next(row, above)) return fault;
  }
  return lines.Finish();
}

// The canvas's palette indices beside its RGBA, for the reducer to count on the palette:
// cleared to an entry that shows nothing, dropped where no entry does or where one object is
// blended over another.
void StartIndices(const std::array<RgbaColor, 256>& colors, RgbaPicture& canvas) {
  canvas.paletted.reset();
  const auto clear = std::find_if(colors.begin(), colors.end(),
                                  [](const RgbaColor& color) { return color[3] == 0; });
  if (clear == colors.end()) return;
  canvas.paletted = PalettedPixels{
      PixelBuffer(static_cast<std::size_t>(canvas.width), static_cast<std::size_t>(canvas.height)),
      {colors.begin(), colors.end()}};
  // The buffer comes cleared to 0.
  if (clear != colors.begin()) {
    std::fill(canvas.paletted->indices.begin(), canvas.paletted->indices.end(),
              static_cast<uint8_t>(clear - colors.begin()));
  }
}

void DrawIndices(const PgsShownObject& shown, const ObjectRows& rows,
                 const std::array<RgbaColor, 256>& colors, const Area& area, RgbaPicture& canvas) {
  const auto objectWidth = static_cast<std::size_t>(shown.object->width);
  const auto canvasWidth = static_cast<std::size_t>(canvas.width);
  std::vector<uint8_t>& indices = canvas.paletted->indices;
  for (int32_t y = 0; y < shown.cropHeight; ++y) {
    const uint8_t* from = rows.indices.data() +
                          static_cast<std::size_t>(shown.cropY + y - rows.first) * objectWidth +
                          static_cast<std::size_t>(shown.cropX);
    uint8_t* at = indices.data() + static_cast<std::size_t>(shown.y + y - area.top) * canvasWidth +
                  static_cast<std::size_t>(shown.x - area.left);
    for (int32_t x = 0; x < shown.cropWidth; ++x) {
      const uint8_t alpha = colors[from[x]][3];
      const bool belowClear = colors[at[x]][3] == 0;
      if (belowClear || alpha == 255) {
        at[x] = from[x];
      } else if (alpha != 0) {
        canvas.paletted.reset();  // a blend of two colours, in no entry
        return;
      }
    }
  }
}

void Draw(const PgsShownObject& shown, const ObjectRows& rows,
          const std::array<RgbaColor, 256>& colors, const Area& area, RgbaPicture& canvas) {
  if (canvas.paletted) DrawIndices(shown, rows, colors, area, canvas);
  const auto objectWidth = static_cast<std::size_t>(shown.object->width);
  const auto canvasWidth = static_cast<std::size_t>(canvas.width);
  for (int32_t y = 0; y < shown.cropHeight; ++y) {
    const uint8_t* from = rows.indices.data() +
                          static_cast<std::size_t>(shown.cropY + y - rows.first) * objectWidth +
                          static_cast<std::size_t>(shown.cropX);
    uint8_t* at =
        canvas.rgba.data() + (static_cast<std::size_t>(shown.y + y - area.top) * canvasWidth +
                              static_cast<std::size_t>(shown.x - area.left)) *
                                 4;
    for (int32_t x = 0; x < shown.cropWidth; ++x, at += 4) DrawOver(at, colors[from[x]]);
  }
}

// The objects over the canvas by their placements, as RGBA with the indices beside where a
// palette entry shows nothing, or as the indices alone (false when objects blend there).
MaybeFault DrawObjects(const PgsComposition& composition, const std::array<RgbaColor, 256>& colors,
                       const Area& area, bool indicesAlone, RgbaPicture& canvas, bool& blended) {
  // Each job decodes one picture after another: the rows keep their memory between them.
  static thread_local ObjectRows rows;
  const PgsObject* decoded = nullptr;
  for (const PgsShownObject& shown : composition.objects) {
    const PgsObject& object = *shown.object;
    if (decoded != &object) {
      if (auto fault = DecodeShownRows(composition, object, rows)) {
        fault->message = "object " + std::to_string(object.id) + ": " + fault->message;
        return fault;
      }
      decoded = &object;
    }
    if (!indicesAlone) {
      Draw(shown, rows, colors, area, canvas);
      continue;
    }
    DrawIndices(shown, rows, colors, area, canvas);
    if (!canvas.paletted) {
      blended = true;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool Overlap(const PgsShownObject& a, const PgsShownObject& b) {
  return a.x < b.x + b.cropWidth && b.x < a.x + a.cropWidth && a.y < b.y + b.cropHeight &&
         b.y < a.y + a.cropHeight;
}

// Whether each object is shown once and no two shown areas overlap, so that each can be
// decoded straight into the canvas where it is shown.
bool ApartAndOnce(const PgsComposition& composition) {
  const std::vector<PgsShownObject>& objects = composition.objects;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    for (std::size_t j = i + 1; j < objects.size(); ++j) {
      if (objects[i].object == objects[j].object || Overlap(objects[i], objects[j])) return false;
    }
  }
  return true;
}

// Decodes shown's object, every line checked, the lines it shows into the canvas's indices.
MaybeFault DecodeInPlace(const PgsShownObject& shown, const Area& area, int32_t canvasWidth,
                         std::vector<uint8_t>& indices) {
  const PgsObject& object = *shown.object;
  const bool wholeLines = shown.cropX == 0 && shown.cropWidth == object.width;
  static thread_local std::vector<uint8_t> line;
  if (!wholeLines) line.resize(static_cast<std::size_t>(object.width));
  PgsRleLines lines(object.code, object.width, object.height);
  for (int32_t y = 0; y < object.height; ++y) {
    uint8_t* at = nullptr;
    // The line before as decoded, once one shown line has been.
    const bool afterShown = y > shown.cropY;
    if (y >= shown.cropY && y < shown.cropY + shown.cropHeight) {
      at = indices.data() +
           static_cast<std::size_t>(shown.y + y - shown.cropY - area.top) *
               static_cast<std::size_t>(canvasWidth) +
           static_cast<std::size_t>(shown.x - area.left);
    }
    if (at == nullptr || wholeLines) {
      const uint8_t* above = at != nullptr && afterShown ? at - canvasWidth : nullptr;
      if (auto fault = lines.Next(at, above)) return fault;
      continue;
    }
    if (auto fault = lines.Next(line.data(), afterShown ? line.data() : nullptr)) return fault;
    std::copy_n(line.begin() + shown.cropX, shown.cropWidth, at);
  }
  return lines.Finish();
}

MaybeFault DecodeApart(const PgsComposition& composition, const Area& area, RgbaPicture& canvas) {
  for (const PgsShownObject& shown : composition.objects) {
    if (auto fault = DecodeInPlace(shown, area, canvas.width, canvas.paletted->indices)) {
      fault->message = "object " + std::to_string(shown.object->id) + ": " + fault->message;
      return fault;
    }
  }
  return std::nullopt;
}

}  // namespace

uint64_t PgsComposeCost(const PgsComposition& composition) {
  if (composition.objects.empty()) return 0;
  const Area area = UnionOfShown(composition);
  const uint64_t shown = uint64_t(area.right - area.left) * uint64_t(area.bottom - area.top);
  uint64_t decoded = 0;
  for (std::size_t i = 0; i < composition.objects.size(); ++i) {
    const PgsObject& object = *composition.objects[i].object;
    const bool seen = std::any_of(
        composition.objects.begin(), composition.objects.begin() + static_cast<std::ptrdiff_t>(i),
        [&](const PgsShownObject& before) { return before.object.get() == &object; });
    if (!seen) decoded += uint64_t(object.width) * uint64_t(object.height);
  }
  return std::max(shown, decoded);
}

MaybeFault ComposePgs(const PgsComposition& composition, bool bt709, DiscPixels pixels,
                      PlacedPicture& picture) {
  const std::array<RgbaColor, 256> colors = PgsPaletteColors(composition.palette->Whole(), bt709);
  const Area area = UnionOfShown(composition);
  picture.left = area.left;
  picture.top = area.top;
  RgbaPicture& canvas = picture.picture;
  canvas.width = area.right - area.left;
  canvas.height = area.bottom - area.top;
  const bool indicesAlone = pixels == DiscPixels::kPalettedAlone;
  if (!indicesAlone) {
    canvas.rgba = PixelBuffer(static_cast<std::size_t>(canvas.width) * 4,
                              static_cast<std::size_t>(canvas.height));
  }
  StartIndices(colors, canvas);
  if (indicesAlone && !canvas.paletted) {
    return ComposePgs(composition, bt709, DiscPixels::kRgba, picture);
  }
  if (indicesAlone && ApartAndOnce(composition)) return DecodeApart(composition, area, canvas);
  bool blended = false;
  if (auto fault = DrawObjects(composition, colors, area, indicesAlone, canvas, blended)) {
    return fault;
  }
  // Objects blended over one another are drawn as RGBA.
  if (blended) return ComposePgs(composition, bt709, DiscPixels::kRgba, picture);
  return std::nullopt;
}

}  // namespace xsub::track
