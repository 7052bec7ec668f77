// The field encoder in its literal form, one byte a pixel and one nibble at a time through
// PutNibble, as the format's rules describe it. The library codes packets from the host's packed
// pixels (codec/encode/packed_line_encoder.h) instead; the reference encoder codes its fields
// with this one, so the differential tests hold the two byte for byte equal.
#ifndef XSUB_TESTS_REFERENCE_FIELD_ENCODER_H_
#define XSUB_TESTS_REFERENCE_FIELD_ENCODER_H_

#include <cstddef>
#include <cstdint>

namespace xsub::reference {

// Writes the nibble (0..15, not masked) as nibble nibbleIndex of buffer: the high half of byte
// nibbleIndex / 2 for an even index, the low half for an odd one. The other half is kept.
inline void PutNibble(uint8_t* buffer, int32_t nibbleIndex, uint8_t nibble) {
  uint8_t& target = buffer[nibbleIndex / 2];
  if (nibbleIndex % 2 == 0) {
    target = static_cast<uint8_t>((nibble << 4) | (target & 0x0F));
  } else {
    target = static_cast<uint8_t>((target & 0xF0) | nibble);
  }
}

// No code word spends more than a nibble a pixel, and a pad nibble may end each line.
constexpr std::size_t FieldWorstCaseSize(int32_t width, int32_t lineCount) {
  if (width <= 0 || lineCount <= 0) return 0;
  return static_cast<std::size_t>(lineCount) * ((static_cast<std::size_t>(width) + 1) / 2);
}

// Codes lineCount lines of width pixels, line j starting j * lineStride bytes after lines, at
// *output, and moves *output past the field. Pixel values are compared and ORed in unmasked, so
// a value of 4 or more changes the run bits of its word. The caller provides
// FieldWorstCaseSize(width, lineCount) bytes.
inline void EncodeField(uint8_t** output, const uint8_t* lines, int32_t lineStride, int32_t width,
                        int32_t lineCount) {
  if (width <= 0 || lineCount <= 0) return;
  uint8_t* const buffer = *output;
  int32_t nibbleIndex = 0;
  const auto put = [&](int64_t nibble) {
    PutNibble(buffer, nibbleIndex++, static_cast<uint8_t>(nibble));
  };
  for (int32_t lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
    const uint8_t* const line = lines + static_cast<std::ptrdiff_t>(lineIndex) * lineStride;
    int32_t pixel = 0;
    while (pixel < width) {
      const uint8_t color = line[pixel];
      int64_t run = 1;
      while (pixel + run < width && line[pixel + run] == color) ++run;
      const bool endsLine = pixel + run == width;
      if (!endsLine && run > 255) run = 255;
      if (run > 255) {
        put(0), put(0), put(0), put(color);
      } else if (run >= 64) {
        put(0), put(run / 64), put((run / 4) % 16), put(((run % 4) * 4) | color);
      } else if (run >= 16) {
        put(0), put(run / 4), put(((run % 4) * 4) | color);
      } else if (run >= 4) {
        put(run / 4), put(((run % 4) * 4) | color);
      } else {
        put((run * 4) | color);
      }
      pixel += static_cast<int32_t>(run);
    }
    if (nibbleIndex % 2 != 0) put(0);
  }
  *output += nibbleIndex / 2;
}

}  // namespace xsub::reference

#endif  // XSUB_TESTS_REFERENCE_FIELD_ENCODER_H_
