#include "codec/decode/field_decoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#define XSUB_HAVE_BIT_MANIPULATION 1
#include <cpuid.h>
#endif

#include "codec/decode/line_painter.h"
#include "codec/format/big_endian.h"

namespace xsub::codec {
namespace {

// Keeps a hot loop out of its caller, whose many paths would otherwise take its registers.
#if defined(__GNUC__) || defined(__clang__)
#define XSUB_NOINLINE __attribute__((noinline))
#define XSUB_ALWAYS_INLINE __attribute__((always_inline))
#else
#define XSUB_NOINLINE
#define XSUB_ALWAYS_INLINE
#endif

#if defined(XSUB_HAVE_BIT_MANIPULATION)
// LZCNT, BMI1 and BMI2, as CPUID reports them.
bool CpuHasBitManipulation() {
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool bmi = (ebx >> 3 & 1) != 0, bmi2 = (ebx >> 8 & 1) != 0;
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool lzcnt = (ecx >> 5 & 1) != 0;
    return bmi && bmi2 && lzcnt;
  }();
  return has;
}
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
  // Sixteen bytes of the pattern, for stores of that width; its first eight are the pattern.
  alignas(16) uint8_t wide[4][16];
  uint64_t pattern[4];
  SinglesPalette singles;

  explicit Palette(const uint8_t drawnColor[4]) : singles(drawnColor) {
    for (int index = 0; index < 4; ++index) {
      pattern[index] = drawnColor[index] * kEveryNibble;
      std::memset(wide[index], drawnColor[index] * 0x11, sizeof wide[index]);
    }
  }
};

// Each nibble 01cc: a run of one pixel.
constexpr uint64_t kRunBits = 0xCCCCCCCCCCCCCCCC, kRunOfOne = 0x4444444444444444;
constexpr uint64_t kFirstEight = 0xFFFFFFFF00000000;

// Each run stores 24 bytes from the byte of its first pixel on, so a run of up to 48 pixels
// needs no test of its length: at most 48 pixels past the run's end are stored before they are
// final. The loop below runs only where the line is certain to write them again.
constexpr int64_t kAheadPixels = 48;
constexpr int64_t kStoredBytes = 24;
// A word cut off by the field's end draws nothing, and a word takes at most 7 nibbles; every
// other word draws at least a pixel a nibble. So with n nibbles left a line draws at least
// n - 6 more pixels, or reaches its width.
constexpr int64_t kLongestWordNibbles = 7;
// The words decoded between two top-ups of the bit window: three, which its 56 valid bits
// always hold (a word the loop takes has at most four nibbles), and a fourth when 16 bits
// are left. Sixteen runs of one pixel take 16 nibbles too.
constexpr int64_t kMostNibblesPerLoad = 16;
// How far before its field's end a top-up may start: its eight bytes stay in the field, and
// every word it gives still has the pixels stored ahead of it certain.
constexpr int64_t kFieldMarginNibbles = kMostNibblesPerLoad + kAheadPixels + kLongestWordNibbles;

// Where byte 0 of a word stored from a native 64-bit value sits in it.
constexpr uint32_t kFirstByteShift = std::endian::native == std::endian::little ? 0 : 56;
// By the parity of a line's pixel count: the high nibble of byte 0 that the pixel before owns.
constexpr uint64_t kOddHigh[2] = {0, uint64_t{0xF0} << kFirstByteShift};

// The field's bits from a position on, at the top of a register that is topped up from the
// next whole bytes before each group of words. The address of each load follows from the one
// before, not from the words decoded in between, so the loads start early and only a shift
// and an OR stand between one group of words and the next.
class BitWindow {
 public:
  BitWindow(const uint8_t* data, int64_t nibble) : data_(data), next_(data + (nibble >> 1)) {
    Refill();
    Take(4 * static_cast<uint32_t>(nibble & 1));
  }

  // After it, at least 56 bits are valid, and all 64 are the field's next bits: those past
  // the count were loaded too, and another load only ORs in the same bits again. Reads the
  // eight bytes from the first not yet counted whole.
  void Refill() {
    bits_ |= LoadBigEndian64(next_) >> count_;
    next_ += (63 - count_) >> 3;
    count_ |= 56;
  }
  // bitCount: at most the valid bits.
  void Take(uint32_t bitCount) {
    bits_ <<= bitCount;
    count_ -= bitCount;
  }

  // A word of zeroBits + 4 bits, in two shifts: the one by 4 does not wait for the count of
  // leading zeros, so only one shift stands between that count and the next word.
  void TakeWord(uint32_t zeroBits) {
    bits_ = (bits_ << 4) << zeroBits;
    count_ -= zeroBits + 4;
  }

  uint64_t bits() const { return bits_; }
  uint32_t validBits() const { return count_; }
  // The nibble the window starts at, counted from data.
  int64_t nibble() const { return 2 * (next_ - data_) - count_ / 4; }
  // After a refill the window starts 14 or 15 nibbles before the next byte not counted whole:
  // the last byte that next byte may be for the window to start at or before nibble.
  static const uint8_t* NextLimit(const uint8_t* data, int64_t nibble) {
    return data + ((nibble + 14) >> 1);
  }
  const uint8_t* next() const { return next_; }

 private:
  const uint8_t* data_;
  const uint8_t* next_;  // the first byte not counted whole
  uint64_t bits_ = 0;
  uint32_t count_ = 0;  // the valid bits at the top of bits_; a multiple of 4
};

// The runs of the line where it is certain to go on: the field's bits taken from a window
// topped up eight bytes at a time, three or four words between top-ups, every run stored as
// whole words from its first byte on without a test of where it ends, the bytes past its end
// being rewritten by the runs after it. The caller ensures both: the bytes of pixels below
// pixelLimit + kAheadPixels are inside the bound and are written by the line once it reaches
// its width, and top-ups from nibbleLimit on are left to the checked loop. Stops at the first
// word it leaves to the checked loop: the line-fill code, a run longer than 255, a run ending
// past pixelLimit.
template <bool kOneStepLeadingZeros>
XSUB_ALWAYS_INLINE inline void DrawCertainRunsBody(LinePainter& painter, FieldReader& reader,
                                                   int64_t pixelLimit, int64_t nibbleLimit,
                                                   const Palette& palette) {
  const LinePainter::State line = painter.Take();
  uint8_t* const lineStart = line.lineStart;
  const auto limit = static_cast<uint64_t>(pixelLimit);
  uint64_t pixels = line.pixels;
  // The pattern of the run before: the high nibble of its byte 0 is the pixel that begins
  // byte pixels / 2 when the count is odd.
  uint64_t before = line.pendingHigh << kFirstByteShift;
  BitWindow window(reader.data(), reader.nibble());
  const uint8_t* const nextLimit = BitWindow::NextLimit(reader.data(), nibbleLimit);
  while (window.next() <= nextLimit) {
    const uint64_t words = window.bits();
    if ((words & kRunBits & kFirstEight) == (kRunOfOne & kFirstEight)) {
      // Runs of one pixel, where no two neighbouring pixels are equal: sixteen at a time while
      // they last, each group loaded from its own position, which a step of 16 nibbles gives
      // without waiting for the loads before it; then eight, if that many are left. With
      // eight, the other eight bytes stored are rewritten by the words after them.
      const uint8_t* const data = reader.data();
      int64_t nibble = window.nibble();
      const uint64_t pixelsBefore = pixels;
      uint64_t group = words;
      for (;;) {
        const uint64_t count = (group & kRunBits) == kRunOfOne ? 16 : 8;
        if (pixels + count > limit) break;
        const uint64_t drawn = palette.singles.Draw(group);
        const uint64_t odd = pixels & 1;
        const uint64_t pendingHigh = (before >> kFirstByteShift) & 0xF0;
        // On an odd count the first pixel completes the byte the pixel before began.
        StoreBigEndian64(lineStart + (pixels >> 1),
                         (drawn >> (4 * odd)) | ((pendingHigh << 56) & (0 - odd)));
        before = ((drawn >> (64 - 4 * count)) & 0x0F) << (4 + kFirstByteShift);
        pixels += count;
        nibble += static_cast<int64_t>(count);
        if (count != 16 || nibble > nibbleLimit) break;
        group = FieldReader::Join(data + (nibble >> 1), static_cast<uint32_t>(nibble & 1));
        if ((group & kRunBits & kFirstEight) != (kRunOfOne & kFirstEight)) break;
      }
      if (pixels == pixelsBefore) break;
      window = BitWindow(data, nibble);
      continue;
    }
    // One word: false, with nothing drawn, for a word left to the checked loop.
    const auto takeWord = [&]() XSUB_ALWAYS_INLINE {
      // Zero groups z at the top: z + 1 nibbles make the word, n * 4 | index its low bits. z of
      // 4 or more is the line-fill code or a run longer than 255.
      const uint64_t bits = window.bits();
      // The OR keeps the portable count off its test for 0; with one-step counting that test
      // is off the path from word to word, and the OR would be on it.
      const auto leadingZeros =
          static_cast<uint32_t>(std::countl_zero(kOneStepLeadingZeros ? bits : bits | 1));
      if (leadingZeros >= 8) return false;
      const uint32_t zeroBits = 2 * (leadingZeros & ~1u);
      const uint64_t code = bits >> (60 - zeroBits);
      const uint64_t run = code >> 2;
      if (pixels + run > limit) return false;
      const uint8_t* const wide = palette.wide[code & 3];
      uint64_t pattern;
      std::memcpy(&pattern, wide, 8);
      uint8_t* const out = lineStart + (pixels >> 1);
      // Every byte of a pattern is the same, so it is stored as it is, but for byte 0 on an
      // odd count: its high nibble is the pixel before.
      const uint64_t oddHigh = kOddHigh[pixels & 1];
      const uint64_t first = pattern ^ ((pattern ^ before) & oddHigh);
      std::memcpy(out, &first, 8);
      std::memcpy(out + 8, wide, 16);
      // Those 24 bytes hold any run of up to 48 pixels, from an odd count on too.
      if (run > 2 * kStoredBytes) {
        uint8_t* const runEnd = lineStart + ((pixels + run) >> 1);
        for (uint8_t* fill = out + kStoredBytes; fill < runEnd; fill += 16) {
          std::memcpy(fill, wide, 16);
        }
      }
      before = pattern;
      pixels += run;
      window.TakeWord(zeroBits);
      return true;
    };
    // At least 56 valid bits: three words of up to 16, and most often a fourth.
    if (!(takeWord() && takeWord() && takeWord())) break;
    if (window.validBits() >= 16 && !takeWord()) break;
    window.Refill();
  }
  painter.Give({lineStart, pixels, (before >> kFirstByteShift) & 0xF0});
  reader.Skip(window.nibble() - reader.nibble());
}

XSUB_NOINLINE void DrawCertainRunsPortable(LinePainter& painter, FieldReader& reader,
                                           int64_t pixelLimit, int64_t nibbleLimit,
                                           const Palette& palette) {
  DrawCertainRunsBody<false>(painter, reader, pixelLimit, nibbleLimit, palette);
}

#if defined(XSUB_HAVE_BIT_MANIPULATION)
// The same loop where the CPU counts leading zeros in one step and shifts by a register
// without flags: the length of each word is on the path from one word to the next.
XSUB_NOINLINE __attribute__((target("lzcnt,bmi,bmi2"))) void DrawCertainRunsBitManipulation(
    LinePainter& painter, FieldReader& reader, int64_t pixelLimit, int64_t nibbleLimit,
    const Palette& palette) {
  DrawCertainRunsBody<true>(painter, reader, pixelLimit, nibbleLimit, palette);
}
#endif

void DrawCertainRuns(DecoderLoop loop, LinePainter& painter, FieldReader& reader,
                     int64_t pixelLimit, int64_t nibbleLimit, const Palette& palette) {
#if defined(XSUB_HAVE_BIT_MANIPULATION)
  if (loop == DecoderLoop::kBitManipulation) {
    DrawCertainRunsBitManipulation(painter, reader, pixelLimit, nibbleLimit, palette);
    return;
  }
#else
  (void)loop;
#endif
  DrawCertainRunsPortable(painter, reader, pixelLimit, nibbleLimit, palette);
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
    const int64_t pixelLimit = painter.CertainPixels(width) - kAheadPixels;
    if (pixelLimit >= 16 && reader.nibble() <= nibbleLimit && line[0] != 0) {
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

bool DecoderLoopAvailable(DecoderLoop loop) noexcept {
  if (loop == DecoderLoop::kPortable) return true;
#if defined(XSUB_HAVE_BIT_MANIPULATION)
  return CpuHasBitManipulation();
#else
  return false;
#endif
}

void DecodeSubBitmap(SubBitmapInfo* info) noexcept {
  DecodeSubBitmapWith(DecoderLoopAvailable(DecoderLoop::kBitManipulation)
                          ? DecoderLoop::kBitManipulation
                          : DecoderLoop::kPortable,
                      info);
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
