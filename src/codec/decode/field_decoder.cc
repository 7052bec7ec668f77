#include "codec/decode/field_decoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "codec/decode/certain_runs.h"
#include "codec/decode/field_reader.h"
#include "codec/decode/line_painter.h"
#include "codec/decode/palette.h"

namespace xsub::codec {
namespace {

// Byte offsets from the bitmap's first byte. They are 64-bit because top * rowStride alone
// reaches 2^61: wrapped to 32 bits, a placement far outside could land inside the bitmap.
struct Geometry {
  int64_t origin;
  int64_t rowStride;
  int64_t bound;

  int64_t LineStart(int64_t lineNumber) const { return origin + lineNumber * rowStride; }
};

Geometry DeriveGeometry(const SubBitmapInfo& info) {
  // Both divisions truncate toward zero: an odd left acts as the even column nearer to zero,
  // and an odd bitmapWidth loses its last pixel from every row but not from the bound.
  const int64_t rowStride = int64_t{info.bitmapWidth} / 2;
  const int64_t byteColumn = int64_t{info.left} / 2;
  return {int64_t{info.top} * rowStride + byteColumn, rowStride,
          int64_t{info.bitmapWidth} * info.bitmapHeight / 2};
}

struct Field {
  int32_t start;
  int32_t end;
  int64_t firstLine;
};

// Decodes the rest of the line word by word, each checked against the field's end; false when
// the field ends inside the line.
bool DrawCheckedRuns(LinePainter& painter, FieldReader& reader, int64_t width,
                     const Palette& palette) {
  // Every counted run is at least one pixel, so a line with pixels has taken a word: with a
  // width of 0 or less, every word ends its line.
  while (painter.pixels() == 0 || painter.pixels() < width) {
    if (!reader.HasGroup()) return false;
    const uint64_t bits = reader.Peek();
    // Sixteen runs of one pixel at once, where all of them are in the field and the line.
    if ((bits & kRunBits) == kRunOfOne && reader.NibblesLeft() >= 16 &&
        width - painter.pixels() >= 16) {
      painter.PaintSixteen(palette.singles.Draw(bits));
      reader.Skip(16);
      continue;
    }
    const DecodedWord word = DecodeWord(bits);
    // A word that needs groups past the field's end draws nothing and ends the field.
    if (word.nibbles > reader.NibblesLeft()) return false;
    reader.Skip(word.nibbles);
    assert(word.index >= 0 && word.index <= 3);
    if (word.fillsLine) {
      painter.PaintRun(width - painter.pixels(), palette.pattern[word.index]);
      break;
    }
    painter.PaintRun(word.run, palette.pattern[word.index]);
  }
  return true;
}

// Blank lines one after another, each the line-fill code from its first pixel and wholly
// inside the bound: a memset a line and nothing else, in a loop of their own, as a
// frame-sized bitmap is mostly such lines. Returns how many it drew from lineNumber on (each
// line of the field, 2 apart), the reader past them.
int64_t DrawBlankLines(const SubBitmapInfo& info, const Geometry& geometry, const Palette& palette,
                       FieldReader& reader, int64_t lineNumber, int64_t width, int64_t height) {
  if (width <= 0) return 0;
  const uint8_t* const data = reader.data();
  uint8_t* const bitmap = info.bitmap;
  const int64_t pairs = width / 2, touched = (width + 1) / 2;
  const int64_t step = 2 * geometry.rowStride;
  // The line-fill code takes two bytes, and every line starts on a byte.
  const int64_t lastByte = (reader.end() >> 1) - 2;
  int64_t byte = reader.nibble() >> 1, start = geometry.LineStart(lineNumber), lines = 0;
  while (lineNumber + 2 * lines < height && byte <= lastByte && data[byte] == 0 &&
         data[byte + 1] >> 2 == 0 && start >= 0 && start <= geometry.bound - touched) {
    const uint64_t pattern = palette.pattern[data[byte + 1] & 3];
    std::memset(bitmap + start, static_cast<uint8_t>(pattern), static_cast<std::size_t>(pairs));
    // An odd last pixel leaves 0 in the low nibble.
    if (touched != pairs) bitmap[start + pairs] = static_cast<uint8_t>(pattern & 0xF0);
    start += step;
    byte += 2;
    ++lines;
  }
  reader.Skip(4 * lines);
  return lines;
}

// drawnColor[i] is what a word of palette index i draws, the display flags already applied.
void DecodeField(DecoderLoop loop, const SubBitmapInfo& info, const Geometry& geometry,
                 const uint8_t drawnColor[4], const Field& field) {
  // Locals, not the record's fields: the bitmap's bytes may alias anything, so the compiler
  // would load every field again after each store.
  const int64_t width = info.width, height = info.height;
  FieldReader reader(info.rleData, field.start, field.end);
  LinePainter painter(info.bitmap, geometry.bound);
  const Palette palette(drawnColor);
  const int64_t nibbleLimit = reader.end() - kFieldMarginNibbles;
  // 64-bit: every line may take as little as one byte, and each adds 2 to the line number.
  for (int64_t lineNumber = field.firstLine; lineNumber < height && reader.HasGroup();
       lineNumber += 2) {
    painter.StartLine(geometry.LineStart(lineNumber));
    // Every line starts on a byte. One that starts with a zero byte starts with the line-fill
    // code (a blank line, the most common of all) or a long run.
    const uint8_t* const line = info.rleData + (reader.nibble() >> 1);
    if (reader.NibblesLeft() >= 4 && line[0] == 0 && line[1] >> 2 == 0) {
      const int64_t blankLines =
          DrawBlankLines(info, geometry, palette, reader, lineNumber, width, height);
      if (blankLines > 0) {
        lineNumber += 2 * (blankLines - 1);
        continue;
      }
      painter.FillLine(width, palette.pattern[line[1] & 3]);
      reader.Skip(4);
      continue;
    }
    // The unchecked loop stores 24 bytes from the first byte of each run, up to 48 pixels past
    // the run's end, and tops up its bit window eight bytes at a time. Both are safe only where
    // the line will write those bytes again and the loads stay in the field, so it runs on
    // a line that stands at its first pixel, and draws no run that ends past pixelLimit:
    // - CertainPixels: the bytes below that pixel count are inside the bound and are written by
    //   the line once it reaches its width, so 48 pixels short of it every store is rewritten;
    // - nibbleLimit: from kFieldMarginNibbles before the field's end, the words are left to the
    //   checked loop, so no load of the window passes the field's end;
    // - at least 16 pixels of room: less would not draw one group of runs of one pixel, and
    //   the loop would give up at once;
    // - a first byte that is not 0: such a line opens with a run longer than 255 or the
    //   line-fill code, both left to the checked loop.
    const int64_t pixelLimit = painter.CertainPixels(width) - kAheadPixels;
    if (pixelLimit >= 16 && reader.nibble() <= nibbleLimit && line[0] != 0) {
      assert(painter.pixels() == 0);
      assert(nibbleLimit + kFieldMarginNibbles == reader.end());
      DrawCertainRuns(loop, painter, reader, pixelLimit, nibbleLimit, palette);
    }
    const bool lineComplete = DrawCheckedRuns(painter, reader, width, palette);
    painter.EndLine();
    if (!lineComplete) return;
    reader.AlignToByte();
  }
}

// The lines both fields start with that are blank in one drawn colour, where the rows they
// fill follow one another in memory: all of them in one memset, as long as a write to the
// bitmap can take (a frame-sized bitmap with the text at the bottom starts with hundreds).
// Nothing else writes those rows: each such line draws exactly its row, and the lines after
// them start in later rows and run forward. Returns how many lines of each field it drew.
int32_t DrawBlankTop(const SubBitmapInfo& record, const Geometry& geometry,
                     const uint8_t drawnColor[4]) {
  const int64_t width = record.width, stride = geometry.rowStride;
  if (width <= 0 || width % 2 != 0 || stride != width / 2 || geometry.origin < 0) return 0;
  // Bottom line k is row 2 k + 1, and every row must be inside the bound.
  const int64_t most =
      std::min<int64_t>(record.height / 2, (geometry.bound - geometry.origin) / (2 * stride));
  const uint8_t* const data = record.rleData;
  // Each blank line is the line-fill code: two bytes, 0 and then the index in the low bits.
  const auto blankLines = [&](int64_t start, int64_t end, int32_t index) {
    int64_t lines = 0;
    for (int64_t at = start; lines < most && at + 2 <= end; at += 2, ++lines) {
      if (data[at] != 0 || data[at + 1] >> 2 != 0) break;
      if (index >= 0 && drawnColor[data[at + 1] & 3] != drawnColor[index]) break;
    }
    return lines;
  };
  const int64_t topStart = record.topFieldStart, bottomStart = record.bottomFieldStart;
  if (most <= 0 || topStart + 2 > bottomStart) return 0;
  const int32_t index = data[topStart + 1] & 3;
  const int64_t lines = std::min(blankLines(topStart, bottomStart, index),
                                 blankLines(bottomStart, record.dataEnd, index));
  if (lines <= 0) return 0;
  std::memset(record.bitmap + geometry.origin, drawnColor[index] * 0x11,
              static_cast<std::size_t>(2 * lines * stride));
  return static_cast<int32_t>(lines);
}

}  // namespace

int32_t ChooseBackgroundIndex(const uint8_t colorShown[4]) noexcept {
  if (colorShown[0] == 0) return 0;
  for (int32_t index = 1; index <= 3; ++index) {
    if (colorShown[index] == 0) return index;
  }
  return 0;
}

void DecodeSubBitmap(SubBitmapInfo* info) noexcept {
  // Chosen on the first call, whenever that comes: a host may draw from its own initialisers.
  static const DecoderLoop fastest = cpu::Fastest(kDecoderLoopBuilds);
  DecodeSubBitmapWith(fastest, info);
}

void DecodeSubBitmapWith(DecoderLoop loop, SubBitmapInfo* info) noexcept {
  // A copy, so that no write into the bitmap can change the geometry halfway.
  const SubBitmapInfo record = *info;
  const int32_t backgroundIndex = ChooseBackgroundIndex(record.colorShown);
  info->backgroundIndex = backgroundIndex;

  const Geometry geometry = DeriveGeometry(record);
  if (geometry.bound <= 0 || record.height <= 0) return;

  uint8_t drawnColor[4];
  for (int32_t index = 0; index < 4; ++index) {
    const int32_t color = record.colorShown[index] == 0 ? 0 : index == 0 ? backgroundIndex : index;
    drawnColor[index] = static_cast<uint8_t>(color);
  }
  const int32_t blankTop = DrawBlankTop(record, geometry, drawnColor);
  DecodeField(loop, record, geometry, drawnColor,
              {record.topFieldStart + 2 * blankTop, record.bottomFieldStart, 2 * blankTop});
  DecodeField(loop, record, geometry, drawnColor,
              {record.bottomFieldStart + 2 * blankTop, record.dataEnd, 2 * blankTop + 1});
}

}  // namespace xsub::codec

extern "C" XSUB_API void XSUB_CALL GetSubBitmap(SubBitmapInfo* info) noexcept {
  xsub::codec::DecodeSubBitmap(info);
}
