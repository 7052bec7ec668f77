#include "codec/field_decoder.h"

#include <cassert>

namespace xsub::codec {
namespace {

// Seven zero groups start the line-fill code; fewer start a counted run of 2 * (z + 1) bits.
constexpr int32_t kLineFillZeroGroups = 7;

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

// The groups of one field, [start, end) of the coded data. It never loads the byte at end:
// for the top field that is the bottom field's, for the bottom field the host need not own it.
class FieldReader {
 public:
  FieldReader(const uint8_t* data, int32_t start, int32_t end)
      : data_(data), bytePos_(start), end_(end) {}

  // The byte loaded last still has groups, or a byte of the field is still to load. Nothing
  // past end is ever loaded, so the first case needs no check against end.
  bool HasGroup() const { return pairIndex_ < 3 || bytePos_ < end_; }

  bool Next(int32_t* group) {
    if (!HasGroup()) return false;
    *group = ReadTwoBits(data_, &pairIndex_, &currentByte_, &bytePos_);
    return true;
  }

  // Every coded line starts on a byte boundary, so skip the pad nibble that may end this one.
  void AlignToByte() { pairIndex_ = kByteAligned; }

 private:
  const uint8_t* data_;
  int32_t bytePos_;
  int32_t end_;
  int32_t currentByte_ = 0;
  uint8_t pairIndex_ = kByteAligned;
};

struct CodeWord {
  int32_t run;  // pixels; not used by the line-fill code
  int32_t index;
  bool fillsLine;
};

// Counts the zero groups that start the word (up to seven) and reads the run and index that
// follow. Returns false when the field's data end inside the word: a cut-off word draws nothing.
bool ReadCodeWord(FieldReader& reader, CodeWord* word) {
  int32_t group = 0;
  if (!reader.Next(&group)) return false;
  int32_t zeroGroups = 0;
  while (group == 0 && zeroGroups < kLineFillZeroGroups) {
    ++zeroGroups;
    if (!reader.Next(&group)) return false;
  }
  if (zeroGroups == kLineFillZeroGroups) {
    // The group after the seventh zero is the index, even when it is 0 itself.
    *word = {0, group, true};
    return true;
  }
  // group is the run's first, nonzero group; zeroGroups more follow it.
  int32_t run = group;
  for (int32_t i = 0; i < zeroGroups; ++i) {
    if (!reader.Next(&group)) return false;
    run = run * 4 + group;
  }
  int32_t index = 0;
  if (!reader.Next(&index)) return false;
  *word = {run, index, false};
  return true;
}

// Puts the pixels of one line into the bitmap from the line's start byte on. Rows do not clip
// the line: it runs on from byte to byte, into the next row if need be, up to the bound.
class LineWriter {
 public:
  LineWriter(uint8_t* bitmap, const Geometry& geometry) : bitmap_(bitmap), geometry_(geometry) {}

  void StartLine(int64_t lineNumber) {
    position_ = geometry_.LineStart(lineNumber);
    pixelCount_ = 0;
  }

  // Draws the whole run, even past the line's width. A position outside the bound never moves,
  // so the pixels that remain once it is outside are only counted.
  void DrawRun(int64_t run, uint8_t color) {
    for (; run > 0 && Inside(); --run) {
      uint8_t& target = bitmap_[position_];
      if (pixelCount_ % 2 == 0) {
        // Replaces the whole byte: the low nibble is 0 for the OR of the next pixel.
        target = static_cast<uint8_t>(color << 4);
      } else {
        target = static_cast<uint8_t>(target | color);
        ++position_;
      }
      ++pixelCount_;
    }
    if (run > 0) pixelCount_ += run;
  }

  int64_t pixelCount() const { return pixelCount_; }

 private:
  // Compared as offsets, so that no pointer outside the bitmap is ever formed.
  bool Inside() const { return position_ >= 0 && position_ < geometry_.bound; }

  uint8_t* bitmap_;
  Geometry geometry_;
  int64_t position_ = 0;
  int64_t pixelCount_ = 0;
};

struct Field {
  int32_t start;
  int32_t end;
  int64_t firstLine;
};

// drawnColor[i] is what a word of palette index i draws, the display flags already applied.
void DecodeField(const SubBitmapInfo& info, const Geometry& geometry, const uint8_t drawnColor[4],
                 const Field& field) {
  FieldReader reader(info.rleData, field.start, field.end);
  LineWriter writer(info.bitmap, geometry);
  // 64-bit: every line may take as little as one byte, and each adds 2 to the line number.
  int64_t lineNumber = field.firstLine;
  writer.StartLine(lineNumber);
  while (lineNumber < info.height && reader.HasGroup()) {
    CodeWord word{};
    if (!ReadCodeWord(reader, &word)) return;
    assert(word.index >= 0 && word.index <= 3);
    const int64_t run = word.fillsLine ? int64_t{info.width} - writer.pixelCount() : word.run;
    writer.DrawRun(run, drawnColor[word.index]);
    if (word.fillsLine || writer.pixelCount() >= info.width) {
      lineNumber += 2;
      writer.StartLine(lineNumber);
      reader.AlignToByte();
    }
  }
}

}  // namespace

int32_t ReadTwoBits(const uint8_t* data, uint8_t* pairIndex, int32_t* currentByte,
                    int32_t* bytePos) noexcept {
  if (*pairIndex < 3) {
    *pairIndex = static_cast<uint8_t>(*pairIndex + 1);
  } else {
    *pairIndex = 0;
    *currentByte = data[*bytePos];
    ++*bytePos;
  }
  return (*currentByte >> (6 - 2 * *pairIndex)) & 3;
}

int32_t ChooseBackgroundIndex(const uint8_t colorShown[4]) noexcept {
  if (colorShown[0] == 0) return 0;
  for (int32_t index = 1; index <= 3; ++index) {
    if (colorShown[index] == 0) return index;
  }
  return 0;
}

void DecodeSubBitmap(SubBitmapInfo* info) noexcept {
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
  DecodeField(record, geometry, drawnColor, {record.topFieldStart, record.bottomFieldStart, 0});
  DecodeField(record, geometry, drawnColor, {record.bottomFieldStart, record.dataEnd, 1});
}

}  // namespace xsub::codec

extern "C" XSUB_API void XSUB_CALL GetSubBitmap(SubBitmapInfo* info) noexcept {
  xsub::codec::DecodeSubBitmap(info);
}
