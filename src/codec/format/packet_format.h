// Byte layout of an XSUB packet: a 53-byte header, then the coded top field, then the coded
// bottom field, nothing after. 16-bit header fields are little-endian and keep the low 16 bits.
#ifndef XSUB_SRC_CODEC_FORMAT_PACKET_FORMAT_H_
#define XSUB_SRC_CODEC_FORMAT_PACKET_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace xsub::codec {

inline constexpr std::size_t kHeaderSize = 53;
inline constexpr std::size_t kTimestampLength = 27;

inline constexpr std::size_t kTimestampOffset = 0;
inline constexpr std::size_t kWidthOffset = 27;
inline constexpr std::size_t kHeightOffset = 29;
inline constexpr std::size_t kLeftOffset = 31;
inline constexpr std::size_t kTopOffset = 33;
inline constexpr std::size_t kRightOffset = 35;
inline constexpr std::size_t kBottomOffset = 37;
inline constexpr std::size_t kBottomFieldOffsetOffset = 39;
inline constexpr std::size_t kPaletteOffset = 41;

inline constexpr std::size_t kPaletteEntrySize = 3;
inline constexpr std::size_t kPaletteEntryCount = 4;
inline constexpr std::size_t kPaletteSize = kPaletteEntrySize * kPaletteEntryCount;
// Entries 1 to 3, as the host passes them to the encoder.
inline constexpr std::size_t kHostColorsSize = kPaletteSize - kPaletteEntrySize;

// bottomFieldOffset has 16 bits, so a longer top field could not be located.
inline constexpr std::size_t kMaxTopFieldSize = 0xFFFF;

// Runs longer than this that do not reach the end of their line are cut into pieces.
inline constexpr int32_t kMaxCountedRun = 255;

static_assert(kPaletteOffset + kPaletteSize == kHeaderSize);

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_FORMAT_PACKET_FORMAT_H_
