// PGS palette entries, limited-range YCbCr with a straight alpha, to the RGBA that players show:
// BT.709 for HD and larger frames, BT.601 for SD.
#ifndef XSUB_TRACK_PGS_PGS_PALETTE_H_
#define XSUB_TRACK_PGS_PGS_PALETTE_H_

#include <array>
#include <cstdint>

namespace xsub::track {

using RgbaColor = std::array<uint8_t, 4>;

struct PgsPaletteEntry {
  uint8_t y = 16;
  uint8_t cr = 128;
  uint8_t cb = 128;
  uint8_t alpha = 0;

  bool operator==(const PgsPaletteEntry&) const = default;
};

// Every entry a palette definition may set; those it never set stay transparent.
struct PgsPalette {
  std::array<PgsPaletteEntry, 256> entries{};

  bool operator==(const PgsPalette&) const = default;
};

// Frames wider than 720 are HD, whose players use BT.709.
bool UsesBt709(int32_t frameWidth);

// Values outside the limited range (Y 16-235, Cb and Cr 16-240) are clamped to the RGB cube, as
// a player's conversion does.
RgbaColor PgsEntryColor(const PgsPaletteEntry& entry, bool bt709);

std::array<RgbaColor, 256> PgsPaletteColors(const PgsPalette& palette, bool bt709);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_PALETTE_H_
