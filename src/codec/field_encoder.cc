#include "codec/field_encoder.h"

#include "codec/code_writer.h"

namespace xsub::codec {
namespace {

// Byte-exact stores: the caller's room is exactly the worst case, with nothing behind it.
using ExactWriter = CodeWriter<Store::kExact>;

void EncodeLine(ExactWriter& writer, const uint8_t* line, int32_t width) {
  int32_t pixel = 0;
  while (pixel < width) {
    const uint8_t color = line[pixel];
    int32_t runEnd = pixel + 1;
    while (runEnd < width && line[runEnd] == color) ++runEnd;
    // Packed pixels have 4 bits; a byte above 15 keeps only its low nibble in the word.
    PutRun(writer, static_cast<uint64_t>(runEnd - pixel), color & 0x0Fu, runEnd == width);
    pixel = runEnd;
  }
  writer.EndLine();
}

}  // namespace

void PutNibble(uint8_t* buffer, int32_t nibbleIndex, uint8_t nibble) noexcept {
  uint8_t& target = buffer[nibbleIndex / 2];
  if (nibbleIndex % 2 == 0) {
    target = static_cast<uint8_t>((nibble << 4) | (target & 0x0F));
  } else {
    target = static_cast<uint8_t>((target & 0xF0) | nibble);
  }
}

void EncodeField(uint8_t** output, const uint8_t* lines, int32_t lineStride, int32_t width,
                 int32_t lineCount) noexcept {
  if (width <= 0 || lineCount <= 0) return;
  ExactWriter writer(*output);
  for (int32_t lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
    EncodeLine(writer, lines + static_cast<std::ptrdiff_t>(lineIndex) * lineStride, width);
  }
  *output = writer.position();
}

}  // namespace xsub::codec
