#include "codec/field_decoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "codec/big_endian.h"

namespace xsub::codec {
namespace {

// Keeps a hot loop out of its caller, whose many paths would otherwise take its registers.
#if defined(__GNUC__) || defined(__clang__)
#define XSUB_NOINLINE __attribute__((noinline))
#else
#define XSUB_NOINLINE
#endif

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

constexpr uint64_t kEveryNibble = 0x1111111111111111;

// The coded bytes of one field, [start, end) of the data, read a code word at a time. Every
// word is a whole number of nibbles (2 z + 2 groups for z zero groups, 8 for the line-fill
// code) and every line starts on a byte, so words always start on a nibble; a position counts
// nibbles. Nothing at or past end is ever loaded: for the top field that is the bottom
// field's, for the bottom field the host need not own it.
class FieldReader {
 public:
  FieldReader(const uint8_t* data, int32_t start, int32_t end)
      : data_(data), nibble_(2 * int64_t{start}), end_(2 * int64_t{end}) {}

  // Whether unread groups remain: a byte of the field not yet loaded, or the low half of one
  // whose high half was read.
  bool HasGroup() const { return nibble_ < end_; }
  int64_t NibblesLeft() const { return end_ - nibble_; }

  // The 16 nibbles from the position on, the first in the top bits; those past the field's
  // end read as 0.
  uint64_t Peek() const {
    const int64_t byte = nibble_ >> 1;
    const auto halfByte = static_cast<uint32_t>(nibble_ & 1);
    if (byte + 9 <= (end_ >> 1)) return Join(data_ + byte, halfByte);
    uint8_t tail[9] = {};
    std::memcpy(tail, data_ + byte, static_cast<std::size_t>((end_ >> 1) - byte));
    return Join(tail, halfByte);
  }

  void Skip(int64_t nibbles) { nibble_ += nibbles; }

  const uint8_t* data() const { return data_; }
  int64_t nibble() const { return nibble_; }
  int64_t end() const { return end_; }

  // Every coded line starts on a byte boundary, so skip the pad nibble that may end this one.
  void AlignToByte() { nibble_ = (nibble_ + 1) & ~int64_t{1}; }

 private:
  // The 16 nibbles from the high (halfByte 0) or low (1) half of at[0] on; reads at[0..8].
  static uint64_t Join(const uint8_t* at, uint32_t halfByte) {
    const uint64_t first = LoadBigEndian64(at);
    const uint64_t ninth = at[8] >> 4;
    return (first << (4 * halfByte)) | (ninth & (0 - uint64_t{halfByte}));
  }

  const uint8_t* data_;
  int64_t nibble_;
  int64_t end_;
};

struct CodeWord {
  int32_t run;  // pixels; not used by the line-fill code
  int32_t index;
  bool fillsLine;
  int32_t nibbles;
};

// The word at the top of bits. Its zero groups at the start, z (at most 7), say everything:
// z < 7 is a run of 2 (z + 1) bits after them and the index behind it, 4 (z + 1) bits in all;
// z = 7 is the line-fill code, whose eighth group is the index even when it is 0.
CodeWord DecodeLongerWord(uint64_t bits) {
  const auto top = static_cast<uint32_t>(bits >> 32);
  const int32_t zeroGroups = std::min(std::countl_zero(top) / 2, kLineFillZeroGroups);
  if (zeroGroups == kLineFillZeroGroups) {
    return {0, static_cast<int32_t>(top >> 16) & 3, true, 4};
  }
  const int32_t runBits = 2 * (zeroGroups + 1);
  const int32_t wordBits = 2 * runBits;
  const auto run = static_cast<int32_t>((top >> (32 - 2 * zeroGroups - runBits)) &
                                        ((uint32_t{1} << runBits) - 1));
  return {run, static_cast<int32_t>(top >> (32 - wordBits)) & 3, false, wordBits / 4};
}

// The words of one or two nibbles (runs of 1 to 15, most of a line of text), by the byte that
// starts them; nibbles 0 marks a byte that starts a longer word.
struct ShortWord {
  uint8_t run = 0, index = 0, nibbles = 0;
};
struct ShortWordTable {
  ShortWord words[256];
  constexpr ShortWordTable() : words() {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      if (byte >> 6 != 0) {
        words[byte] = {static_cast<uint8_t>(byte >> 6), static_cast<uint8_t>(byte >> 4 & 3), 1};
      } else if (byte >> 4 != 0) {
        words[byte] = {static_cast<uint8_t>(byte >> 2), static_cast<uint8_t>(byte & 3), 2};
      }
    }
  }
};
constexpr ShortWordTable kShortWords;

CodeWord DecodeWord(uint64_t bits) {
  const ShortWord& word = kShortWords.words[bits >> 56];
  if (word.nibbles != 0) return {word.run, word.index, false, word.nibbles};
  return DecodeLongerWord(bits);
}

// drawnColor applied to 16 nibbles at once, each 01cc (a run of one pixel of index cc): the
// index's two bits select one of four masks, so no nibble needs a lookup of its own.
class SinglesPalette {
 public:
  explicit SinglesPalette(const uint8_t drawnColor[4]) {
    for (int index = 0; index < 4; ++index) color_[index] = drawnColor[index];
  }
  uint64_t Draw(uint64_t words) const {
    const uint64_t low = words & kEveryNibble, high = (words >> 1) & kEveryNibble;
    const uint64_t notLow = low ^ kEveryNibble, notHigh = high ^ kEveryNibble;
    // The selectors are 0 or 1 a nibble, so each product keeps its colour (0..3) in its nibble.
    return (notHigh & notLow) * color_[0] + (notHigh & low) * color_[1] +
           (high & notLow) * color_[2] + (high & low) * color_[3];
  }

 private:
  uint64_t color_[4];
};

// Fills count bytes at target with value: short fills inline with stores that overlap within
// [target, target + count), longer ones through memset.
void FillBytes(uint8_t* target, uint8_t value, int64_t count) {
  if (count >= 16) {
    std::memset(target, value, static_cast<std::size_t>(count));
  } else if (count >= 8) {
    const uint64_t word = value * 0x0101010101010101;
    std::memcpy(target, &word, 8);
    std::memcpy(target + count - 8, &word, 8);
  } else if (count >= 4) {
    const uint32_t word = value * 0x01010101u;
    std::memcpy(target, &word, 4);
    std::memcpy(target + count - 4, &word, 4);
  } else if (count > 0) {
    target[0] = value;
    target[count / 2] = value;
    target[count - 1] = value;
  }
}

// Stores the low count bytes of bytes (1 to 8), the lowest at at[0], with stores that overlap
// within [at, at + count).
void StoreLowBytes(uint8_t* at, uint64_t bytes, uint64_t count) {
  if (count >= 4) {
    const auto store4 = [at, bytes](uint64_t from) {
      const auto four = static_cast<uint32_t>(bytes >> (8 * from));
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at + from, &four, 4);
      } else {
        for (uint64_t i = 0; i < 4; ++i) at[from + i] = static_cast<uint8_t>(four >> (8 * i));
      }
    };
    store4(0);
    store4(count - 4);
  } else {
    const auto store1 = [at, bytes](uint64_t index) {
      at[index] = static_cast<uint8_t>(bytes >> (8 * index));
    };
    store1(0);
    store1(count / 2);
    store1(count - 1);
  }
}

// Puts the pixels of one line into the bitmap from the line's start byte on. Rows do not clip
// the line: it runs on from byte to byte, into the next row if need be, up to the bound. Pixel
// n of the line goes to byte start + n / 2, the high nibble (replacing the byte, so that the
// low one is 0) for an even n and ORed into the low nibble for an odd one; once a pixel misses
// [0, bound), no later pixel of the line is drawn.
class LineWriter {
 public:
  LineWriter(uint8_t* bitmap, const Geometry& geometry) : bitmap_(bitmap), geometry_(geometry) {}

  void StartLine(int64_t lineNumber) {
    position_ = geometry_.LineStart(lineNumber);
    pixelCount_ = 0;
    // A line that starts before the bitmap never moves into it.
    inside_ = position_ >= 0 && position_ < geometry_.bound;
  }

  // Draws the whole run, even past the line's width, clipped once against the bound.
  void DrawRun(int64_t run, uint8_t color) {
    if (run <= 0) return;
    const int64_t first = pixelCount_;
    pixelCount_ += run;
    if (!inside_) return;
    // An odd first pixel completes the byte that the line's last pixel began.
    const int64_t oddFirst = first & 1;
    bitmap_[position_] = static_cast<uint8_t>(bitmap_[position_] | (color & -oddFirst));
    position_ += oddFirst;
    const int64_t left = run - oddFirst;
    // Whole bytes, as far as the bound lets them go.
    const int64_t pairs = std::min(left / 2, geometry_.bound - position_);
    FillBytes(bitmap_ + position_, static_cast<uint8_t>(color * 0x11), pairs);
    position_ += pairs;
    if (position_ >= geometry_.bound) {
      inside_ = false;
    } else if (left - 2 * pairs == 1) {
      bitmap_[position_] = static_cast<uint8_t>(color << 4);
    }
  }

  // The words of runs of 1 to 15 pixels, most of a line of text, in a loop of their own
  // whose state stays in registers: each word looked up by the byte that starts it, each run's
  // bytes (at most 8) worked out in one word and stored at once. It stops at the first word
  // that is longer or ends the line, at two runs of one pixel, and before the field's last two
  // bytes and the bound's last 8, leaving those to the general loop.
  XSUB_NOINLINE void DrawShortRuns(FieldReader& reader, int64_t width,
                                   const uint8_t drawnColor[4]) {
    if (!inside_) return;
    const uint8_t* const data = reader.data();
    uint8_t* const bitmap = bitmap_;
    const int64_t lastNibble = reader.end() - 4, lastByte = geometry_.bound - 8;
    int64_t nibble = reader.nibble(), position = position_;
    // Both counts are never negative: unsigned, they halve with a shift.
    uint64_t pixel = static_cast<uint64_t>(pixelCount_);
    while (nibble <= lastNibble && position <= lastByte) {
      const uint8_t* const at = data + (nibble >> 1);
      const auto pair = static_cast<uint32_t>(at[0] << 8 | at[1]);
      const uint32_t top = (pair >> (8 - 4 * (nibble & 1))) & 0xFF;
      const ShortWord word = kShortWords.words[top];
      const uint64_t end = pixel + word.run;
      // Two runs of one pixel may begin sixteen, which the general loop draws at once.
      if (word.nibbles == 0 || static_cast<int64_t>(end) >= width || (top & 0xCC) == 0x44) break;
      const uint8_t color = drawnColor[word.index];
      const uint64_t byteCount = (end - 1) / 2 - pixel / 2 + 1;
      // Byte i of the run is bits 8 i and up: both nibbles of the colour, but only the high one
      // in the last byte when the run ends on an even pixel, and the first byte ORed into the
      // one the pixel before began when the run starts on an odd pixel.
      uint64_t bytes = color * kEveryNibble;
      bytes &= ~((uint64_t{0x0F} * (end & 1)) << (8 * (byteCount - 1)));
      const uint64_t oddFirst = (0 - (pixel & 1)) & 0xFF;
      bytes = (bytes & ~oddFirst) | ((bitmap[position] | color) & oddFirst);
      StoreLowBytes(bitmap + position, bytes, byteCount);
      position += static_cast<int64_t>(end / 2 - pixel / 2);
      pixel = end;
      nibble += word.nibbles;
    }
    reader.Skip(nibble - reader.nibble());
    position_ = position;
    pixelCount_ = static_cast<int64_t>(pixel);
    // A run that began 8 bytes before the bound may end right at it; DrawRun then must not
    // touch the byte there.
    inside_ = position_ < geometry_.bound;
  }

  // Sixteen pixels already packed two a byte, at an even pixel count, when all of them land
  // inside the bound; false, with nothing drawn, otherwise.
  bool DrawSixteen(uint64_t packedPixels) {
    if (!inside_ || (pixelCount_ & 1) != 0 || geometry_.bound - position_ < 8) return false;
    StoreBigEndian64(bitmap_ + position_, packedPixels);
    position_ += 8;
    pixelCount_ += 16;
    // Sixteen pixels may end exactly at the bound; DrawRun then must not touch the byte there.
    inside_ = position_ < geometry_.bound;
    return true;
  }

  int64_t pixelCount() const { return pixelCount_; }

 private:
  uint8_t* bitmap_;
  Geometry geometry_;
  int64_t position_ = 0;  // byte offset from the bitmap's first byte
  int64_t pixelCount_ = 0;
  bool inside_ = false;
};

struct Field {
  int32_t start;
  int32_t end;
  int64_t firstLine;
};

// Sixteen words of one pixel each: every nibble 01cc.
bool AreSixteenSingles(uint64_t words) {
  constexpr uint64_t kRunBits = 0xCCCCCCCCCCCCCCCC, kRunOfOne = 0x4444444444444444;
  return (words & kRunBits) == kRunOfOne;
}

// drawnColor[i] is what a word of palette index i draws, the display flags already applied.
void DecodeField(const SubBitmapInfo& info, const Geometry& geometry, const uint8_t drawnColor[4],
                 const Field& field) {
  // Locals, not the record's fields: the bitmap's bytes may alias anything, so the compiler
  // would load every field again after each store.
  const int64_t width = info.width, height = info.height;
  FieldReader reader(info.rleData, field.start, field.end);
  LineWriter writer(info.bitmap, geometry);
  const SinglesPalette singles(drawnColor);
  // 64-bit: every line may take as little as one byte, and each adds 2 to the line number.
  int64_t lineNumber = field.firstLine;
  writer.StartLine(lineNumber);
  const auto nextLine = [&] {
    lineNumber += 2;
    writer.StartLine(lineNumber);
    reader.AlignToByte();
  };
  while (lineNumber < height && reader.HasGroup()) {
    const uint64_t words = reader.Peek();
    // Where no two neighbouring pixels are equal, sixteen words go at once, as long as all of
    // them are in the field and in the line.
    if (AreSixteenSingles(words) && reader.NibblesLeft() >= 16 &&
        width - writer.pixelCount() >= 16 && writer.DrawSixteen(singles.Draw(words))) {
      reader.Skip(16);
      if (writer.pixelCount() >= width) nextLine();
      continue;
    }
    if (kShortWords.words[words >> 56].nibbles != 0) {
      const int64_t before = reader.nibble();
      writer.DrawShortRuns(reader, width, drawnColor);
      if (reader.nibble() != before) continue;
    }
    const CodeWord word = DecodeWord(words);
    // A word that needs groups past the field's end draws nothing and ends the field.
    if (word.nibbles > reader.NibblesLeft()) return;
    reader.Skip(word.nibbles);
    assert(word.index >= 0 && word.index <= 3);
    const int64_t run = word.fillsLine ? width - writer.pixelCount() : word.run;
    writer.DrawRun(run, drawnColor[word.index]);
    if (word.fillsLine || writer.pixelCount() >= width) nextLine();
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
