#include "codec/field_decoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "codec/big_endian.h"
#include "codec/line_painter.h"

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

  // The 16 nibbles from the high (halfByte 0) or low (1) half of at[0] on; reads at[0..8].
  static uint64_t Join(const uint8_t* at, uint32_t halfByte) {
    const uint64_t first = LoadBigEndian64(at);
    const uint64_t ninth = at[8] >> 4;
    return (first << (4 * halfByte)) | (ninth & (0 - uint64_t{halfByte}));
  }

  void Skip(int64_t nibbles) { nibble_ += nibbles; }

  const uint8_t* data() const { return data_; }
  int64_t nibble() const { return nibble_; }
  int64_t end() const { return end_; }

  // Every coded line starts on a byte boundary, so skip the pad nibble that may end this one.
  void AlignToByte() { nibble_ = (nibble_ + 1) & ~int64_t{1}; }

 private:
  const uint8_t* data_;
  int64_t nibble_;
  int64_t end_;
};

struct CodeWord {
  int64_t run;  // pixels; not used by the line-fill code
  int32_t index;
  bool fillsLine;
  int32_t nibbles;
};

// The word at the top of bits. Its zero groups at the start, z (at most 7), say everything:
// z < 7 is a run of 2 (z + 1) bits after them and the index behind it, 4 (z + 1) bits in all;
// z = 7 is the line-fill code, whose eighth group is the index even when it is 0.
CodeWord DecodeWord(uint64_t bits) {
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

// What a word of each palette index draws, the display flags applied: as the nibble sixteen
// times over, and (singles) sixteen runs of one pixel at once.
struct Palette {
  uint64_t pattern[4];
  SinglesPalette singles;

  explicit Palette(const uint8_t drawnColor[4]) : singles(drawnColor) {
    for (int index = 0; index < 4; ++index) pattern[index] = drawnColor[index] * kEveryNibble;
  }
};

// Each nibble 01cc: a run of one pixel.
constexpr uint64_t kRunBits = 0xCCCCCCCCCCCCCCCC, kRunOfOne = 0x4444444444444444;
constexpr uint64_t kFirstEight = 0xFFFFFFFF00000000;

// The bytes of sixteen pixels (two groups) from the group in progress on are stored before
// they are final: the loop below runs only where the line is certain to write them again.
constexpr int64_t kAheadBytes = 16;
// A word cut off by the field's end draws nothing, and a word takes at most 7 nibbles; every
// other word draws at least a pixel a nibble. So with n nibbles left a line draws at least
// n - 6 more pixels, or reaches its width.
constexpr int64_t kLongestWordNibbles = 7;
// Up to three words are decoded from one load of eight bytes (fifteen nibbles from any half
// byte on, and a word the loop takes has at most four).
constexpr int64_t kWordsPerLoad = 3;
constexpr int64_t kFastWordNibbles = 4;
// How far before its field's end a load may start: its nine bytes (sixteen singles) stay in
// the field, and every word it gives still has the pixels ahead of it certain.
constexpr int64_t kFieldMarginNibbles =
    std::max<int64_t>(18, 2 * kAheadBytes + kLongestWordNibbles) +
    (kWordsPerLoad - 1) * kFastWordNibbles;

// The runs of the line where it is certain to go on: each word decoded from the field's bytes
// loaded eight at a time, each run blended into the group in progress, which is stored with
// the group behind it on every run (no test of whether it is complete), the speculative bytes
// being rewritten before the line ends. The caller ensures both: the bytes before certainEnd
// are inside the bound and are written by the line once it reaches its width, and loads from
// nibbleLimit on are left to the checked loop. Stops at the first word it leaves to the
// checked loop: the line-fill code, a run longer than 255, a run whose stores would pass
// certainEnd.
XSUB_NOINLINE void DrawCertainRuns(LinePainter& painter, FieldReader& reader,
                                   const uint8_t* certainEnd, int64_t nibbleLimit,
                                   const Palette& palette) {
  const uint8_t* const data = reader.data();
  const uint8_t* const storeLimit = certainEnd - kAheadBytes;
  LinePainter::State line = painter.Take();
  int64_t nibble = reader.nibble();
  while (nibble <= nibbleLimit) {
    uint64_t bits = LoadBigEndian64(data + (nibble >> 1)) << (4 * (nibble & 1));
    for (int64_t word = 0; word < kWordsPerLoad; ++word) {
      // Nibbles past the fifteen loaded read as 0 here, so neither test below passes on them.
      if ((bits & kRunBits & kFirstEight) == (kRunOfOne & kFirstEight)) {
        // Eight or sixteen runs of one pixel, where no two neighbouring pixels are equal.
        if (line.out > storeLimit) goto done;
        const uint64_t words =
            FieldReader::Join(data + (nibble >> 1), static_cast<uint32_t>(nibble & 1));
        const uint64_t count = (words & kRunBits) == kRunOfOne ? 16 : 8;
        const uint64_t drawn =
            palette.singles.Draw(words) & (count == 16 ? ~uint64_t{0} : kFirstEight);
        const uint64_t group = (line.group & FirstPixels(line.fill)) | (drawn >> (4 * line.fill));
        const uint64_t next = (drawn << (60 - 4 * line.fill)) << 4;
        StoreBigEndian64(line.out, group);
        StoreBigEndian64(line.out + 8, next);
        const uint64_t total = line.fill + count;
        line.out += 8 * (total >> 4);
        line.group = total >= 16 ? next : group;
        line.fill = total & 15;
        nibble += static_cast<int64_t>(count);
        break;  // load again
      }
      // Zero groups z at the top: z + 1 nibbles make the word, n * 4 | index its low bits. z of
      // 4 or more is the line-fill code or a run longer than 255.
      const auto leadingZeros = static_cast<uint32_t>(std::countl_zero(bits | 1));
      if (leadingZeros >= 8) goto done;
      const uint32_t nibbles = leadingZeros / 2 + 1;
      const uint64_t code = bits >> (64 - 4 * nibbles);
      const uint64_t total = line.fill + (code >> 2);
      uint8_t* const nextOut = line.out + 8 * (total >> 4);
      if (nextOut > storeLimit) goto done;
      const uint64_t pattern = palette.pattern[code & 3];
      const uint64_t group = Blend(line.group, pattern, line.fill);
      StoreBigEndian64(line.out, group);
      // Every byte of a pattern is the same, so it needs no byte swap.
      std::memcpy(line.out + 8, &pattern, 8);
      if (total >= 32) {
        // Whole groups of the run from group 2 on. The bytes up to nextOut + 16 are all before
        // certainEnd, so the last store may pass the run's end.
        for (uint8_t* at = line.out + 16; at < nextOut; at += 16) {
          std::memcpy(at, &pattern, 8);
          std::memcpy(at + 8, &pattern, 8);
        }
      }
      line.out = nextOut;
      // The run completed the group: the next one starts with its pixels. A mask, not a
      // branch, as whether a short run completes its group is anyone's guess.
      const uint64_t completed = 0 - (total >> 4 != 0 ? uint64_t{1} : uint64_t{0});
      line.group = group ^ ((group ^ pattern) & completed);
      line.fill = total & 15;
      bits <<= 4 * nibbles;
      nibble += nibbles;
    }
  }
done:
  painter.Give(line);
  reader.Skip(nibble - reader.nibble());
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
    const CodeWord word = DecodeWord(bits);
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

// drawnColor[i] is what a word of palette index i draws, the display flags already applied.
void DecodeField(const SubBitmapInfo& info, const Geometry& geometry, const uint8_t drawnColor[4],
                 const Field& field) {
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
      painter.FillLine(width, palette.pattern[line[1] & 3]);
      reader.Skip(4);
      continue;
    }
    const int64_t certainPixels = painter.CertainPixels(width);
    if (certainPixels >= 4 * kAheadBytes && reader.nibble() <= nibbleLimit && line[0] != 0) {
      DrawCertainRuns(painter, reader,
                      info.bitmap + geometry.LineStart(lineNumber) + certainPixels / 2, nibbleLimit,
                      palette);
    }
    const bool lineComplete = DrawCheckedRuns(painter, reader, width, palette);
    painter.EndLine();
    if (!lineComplete) return;
    reader.AlignToByte();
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
