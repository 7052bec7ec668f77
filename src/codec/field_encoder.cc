#include "codec/field_encoder.h"

#include "codec/packet_format.h"

namespace xsub::codec {
namespace {

// Appends nibbles to the field's nibble stream. The index runs on from line to line; a field
// holds at most 32767 lines of 65535 nibbles and a pad, so it stays within 32 bits.
class NibbleWriter {
 public:
  explicit NibbleWriter(uint8_t* base) : base_(base) {}

  void Put(uint32_t nibble) {
    PutNibble(base_, nibbleIndex_, static_cast<uint8_t>(nibble));
    ++nibbleIndex_;
  }
  // Every coded line starts on a byte boundary.
  void PadToByte() {
    if (nibbleIndex_ % 2 != 0) Put(0);
  }
  std::size_t BytesWritten() const { return static_cast<std::size_t>(nibbleIndex_) / 2; }

 private:
  uint8_t* base_;
  int32_t nibbleIndex_ = 0;
};

// The colour enters the last nibble by OR, unmasked: a pixel value of 4 or more changes the run
// bits of its word, and stored packets depend on exactly that.
void PutCodeWord(NibbleWriter& writer, uint32_t run, uint32_t color, bool fillsLine) {
  if (fillsLine) {
    writer.Put(0);
    writer.Put(0);
    writer.Put(0);
    writer.Put(color);
  } else if (run < 4) {
    writer.Put((run * 4) | color);
  } else if (run < 16) {
    writer.Put(run / 4);
    writer.Put(((run % 4) * 4) | color);
  } else if (run < 64) {
    writer.Put(0);
    writer.Put(run / 4);
    writer.Put(((run % 4) * 4) | color);
  } else {
    writer.Put(0);
    writer.Put(run / 64);
    writer.Put((run / 4) % 16);
    writer.Put(((run % 4) * 4) | color);
  }
}

void EncodeLine(NibbleWriter& writer, const uint8_t* line, int32_t width) {
  int32_t pixel = 0;
  while (pixel < width) {
    const uint8_t color = line[pixel];
    int32_t runEnd = pixel + 1;
    while (runEnd < width && line[runEnd] == color) ++runEnd;
    const bool reachesLineEnd = runEnd == width;
    int32_t run = runEnd - pixel;
    // Only a run that ends the line may use the line-fill code; any other long run is written
    // in pieces of 255, and the rest of it is found again by the next scan.
    if (!reachesLineEnd && run > kMaxCountedRun) run = kMaxCountedRun;
    const bool fillsLine = reachesLineEnd && run > kMaxCountedRun;
    PutCodeWord(writer, static_cast<uint32_t>(run), color, fillsLine);
    pixel += run;
  }
  writer.PadToByte();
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
  NibbleWriter writer(*output);
  for (int32_t lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
    EncodeLine(writer, lines + static_cast<std::ptrdiff_t>(lineIndex) * lineStride, width);
  }
  *output += writer.BytesWritten();
}

}  // namespace xsub::codec
