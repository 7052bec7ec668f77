// Run-length coding of one field: the lines of a bitmap, one byte per pixel, become the code
// words of the packet format, each line starting on a byte boundary.
#ifndef XSUB_SRC_CODEC_FIELD_ENCODER_H_
#define XSUB_SRC_CODEC_FIELD_ENCODER_H_

#include <cstddef>
#include <cstdint>

namespace xsub::codec {

// Writes the 4-bit nibble (0..15, not masked) as nibble nibbleIndex of buffer: the high half of
// byte nibbleIndex / 2 for an even index, the low half for an odd one. The other half is kept.
void PutNibble(uint8_t* buffer, int32_t nibbleIndex, uint8_t nibble) noexcept;

// Codes lineCount lines of width pixels, line j starting j * lineStride bytes after lines, at
// *output, and moves *output past the field. Pixel values are not masked (see the format's rules
// for values of 4 and up). The caller provides FieldWorstCaseSize(width, lineCount) bytes.
void EncodeField(uint8_t** output, const uint8_t* lines, int32_t lineStride, int32_t width,
                 int32_t lineCount) noexcept;

// No code word spends more than a nibble a pixel, and a pad nibble may end each line.
constexpr std::size_t FieldWorstCaseSize(int32_t width, int32_t lineCount) noexcept {
  if (width <= 0 || lineCount <= 0) return 0;
  return static_cast<std::size_t>(lineCount) * ((static_cast<std::size_t>(width) + 1) / 2);
}

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_FIELD_ENCODER_H_
