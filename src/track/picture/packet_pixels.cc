#include "track/picture/packet_pixels.h"

#include <algorithm>
#include <limits>

namespace xsub::track {

namespace {

// The palette indices gain the transparent row the RGBA gained, in an entry that shows nothing,
// one added where the palette has room; without one, they are let go (a reader that gives
// indices alone keeps an entry that shows nothing).
void AddPalettedRow(RgbaPicture& picture, bool above) {
  if (!picture.paletted) return;
  PalettedPixels& paletted = *picture.paletted;
  auto transparent =
      std::find_if(paletted.palette.begin(), paletted.palette.end(),
                   [](const std::array<uint8_t, 4>& color) { return color[3] == 0; });
  if (transparent == paletted.palette.end() && paletted.palette.size() < 256) {
    paletted.palette.push_back({0, 0, 0, 0});
    transparent = paletted.palette.end() - 1;
  }
  if (transparent == paletted.palette.end()) {
    picture.paletted.reset();
    return;
  }
  const auto entry = static_cast<uint8_t>(transparent - paletted.palette.begin());
  paletted.indices.insert(above ? paletted.indices.begin() : paletted.indices.end(),
                          static_cast<std::size_t>(picture.width), entry);
}

}  // namespace

void PadToEvenHeight(RgbaPicture& picture) {
  if (picture.height % 2 == 0) return;
  // A picture of palette indices alone gains its row there only.
  if (!picture.rgba.empty() || !picture.paletted) {
    xsub::PadToEvenHeight(picture.rgba, static_cast<std::size_t>(picture.width) * 4,
                          static_cast<std::size_t>(picture.height));
  }
  ++picture.height;
  AddPalettedRow(picture, false);
}

void AddTransparentRowAbove(RgbaPicture& picture) {
  if (!picture.rgba.empty()) {
    picture.rgba.insert(picture.rgba.begin(), static_cast<std::size_t>(picture.width) * 4, 0);
  }
  ++picture.height;
  AddPalettedRow(picture, true);
}

RgbaPicture PaintIndexed(const IndexedPicture& indexed) {
  RgbaPicture picture{indexed.width, indexed.height,
                      std::vector<uint8_t>(indexed.indices.size() * 4, 0)};
  uint8_t* out = picture.rgba.data();
  for (const uint8_t index : indexed.indices) {
    if (index != 0) {
      const Color& color = indexed.colors[index - 1];
      out[0] = color[0], out[1] = color[1], out[2] = color[2], out[3] = 255;
    }
    out += 4;
  }
  return picture;
}

DecodedPacket DecodePacket(std::span<const uint8_t> packet, const Place& place) {
  Result<Header> header = ParseHeader(packet);
  if (!header)
    throw TrackError({place, "not a packet that can be drawn: " + header.error().message});
  // The size was checked against the manifest before the packet was read.
  Result<IndexImage> image = Decode(packet, kAllShown, std::numeric_limits<std::size_t>::max());
  if (!image) throw TrackError({place, "cannot draw the packet: " + image.error().message});
  DecodedPacket decoded;
  decoded.width = image->width;
  decoded.height = image->height;
  decoded.indices = std::move(image->indices);
  decoded.header = std::move(*header);
  return decoded;
}

}  // namespace xsub::track
