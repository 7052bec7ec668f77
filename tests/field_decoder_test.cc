#include "codec/decode/field_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "support/builds.h"
#include "support/guard_page.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "xsub.h"

namespace xsub::codec {
namespace {

using test::Bytes;
using test::FromHex;
using test::GuardedBuffer;
using test::ToHex;

constexpr uint8_t kSentinel = 0xEE;
constexpr std::size_t kGuardBytes = 16;

// count copies of a hex byte, for long rows.
std::string Repeat(const char* byteHex, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) (text += byteHex) += ' ';
  return text;
}

// Where the bitmap and the coded data live for one call.
enum class Memory {
  kHeapWithGuardBytes,  // 0xEE guard bytes either side of the bitmap, data in an exact-size block
  kGuardPageAfter,      // the bitmap's bound and the data's last byte end at an inaccessible page
  kGuardPageBefore,     // the bitmap and the data begin right after an inaccessible page
};
const Memory kEveryMemory[] = {Memory::kHeapWithGuardBytes, Memory::kGuardPageAfter,
                               Memory::kGuardPageBefore};

const char* MemoryName(Memory memory) {
  switch (memory) {
    case Memory::kHeapWithGuardBytes:
      return "heap with guard bytes";
    case Memory::kGuardPageAfter:
      return "guard page after";
    default:
      return "guard page before";
  }
}

struct Drawn {
  Bytes bitmap;  // the bound's bytes after the call
  bool guardBytesIntact = true;
  SubBitmapInfo record{};  // the record after the call
};

int64_t Bound(const SubBitmapInfo& info) {
  const int64_t bound = int64_t{info.bitmapWidth} * info.bitmapHeight / 2;
  return bound > 0 ? bound : 0;
}

// GetSubBitmap, then every build of the decoder's unchecked loop that this CPU runs: each
// hand-worked case holds all of them, not only the build this CPU picks.
struct Decoder {
  std::string name;
  std::function<void(SubBitmapInfo*)> decode;
};
std::vector<Decoder> EveryDecoder() {
  std::vector<Decoder> decoders = {
      {"GetSubBitmap", [](SubBitmapInfo* info) { GetSubBitmap(info); }}};
  for (const auto& build : test::BuildsThisCpuRuns(kDecoderLoopBuilds)) {
    const DecoderLoop loop = build.entry;
    decoders.push_back({std::string(build.name) + " loop",
                        [loop](SubBitmapInfo* info) { DecodeSubBitmapWith(loop, info); }});
  }
  return decoders;
}

// Calls decode with info's fields, rleData at coded's first byte plus rleOffset, and a
// bitmap of exactly its bound, filled with 0xEE beforehand.
Drawn DrawWith(const Decoder& decoder, SubBitmapInfo info, const Bytes& coded, Memory memory,
               std::ptrdiff_t rleOffset) {
  const auto bound = static_cast<std::size_t>(Bound(info));
  const GuardedBuffer::Guard guard = memory == Memory::kGuardPageBefore
                                         ? GuardedBuffer::Guard::kBefore
                                         : GuardedBuffer::Guard::kAfter;
  GuardedBuffer guardedBitmap(memory == Memory::kHeapWithGuardBytes ? 0 : bound, guard);
  GuardedBuffer guardedData(memory == Memory::kHeapWithGuardBytes ? 0 : coded.size(), guard);
  Bytes heapBitmap(kGuardBytes + bound + kGuardBytes, kSentinel);
  Bytes heapData(coded);

  uint8_t* bitmap = heapBitmap.data() + kGuardBytes;
  const uint8_t* data = heapData.data();
  if (memory != Memory::kHeapWithGuardBytes) {
    guardedBitmap.Fill(kSentinel);
    if (!coded.empty()) guardedData.CopyFrom(coded.data());
    bitmap = guardedBitmap.data();
    data = guardedData.data();
  }
  info.rleData = data + rleOffset;
  info.bitmap = bitmap;
  decoder.decode(&info);

  Drawn drawn;
  drawn.bitmap.assign(bitmap, bitmap + bound);
  for (std::size_t i = 0; i < kGuardBytes; ++i) {
    drawn.guardBytesIntact &= heapBitmap[i] == kSentinel;
    drawn.guardBytesIntact &= heapBitmap[kGuardBytes + bound + i] == kSentinel;
  }
  drawn.record = info;
  return drawn;
}

// What GetSubBitmap draws, where every build of the unchecked loop must draw the same.
Drawn Draw(const SubBitmapInfo& info, const Bytes& coded, Memory memory,
           std::ptrdiff_t rleOffset = 0) {
  const std::vector<Decoder> decoders = EveryDecoder();
  const Drawn drawn = DrawWith(decoders[0], info, coded, memory, rleOffset);
  for (std::size_t i = 1; i < decoders.size(); ++i) {
    const Drawn byBuild = DrawWith(decoders[i], info, coded, memory, rleOffset);
    EXPECT_EQ(ToHex(byBuild.bitmap), ToHex(drawn.bitmap)) << decoders[i].name;
    EXPECT_EQ(byBuild.guardBytesIntact, drawn.guardBytesIntact) << decoders[i].name;
    EXPECT_EQ(byBuild.record.backgroundIndex, drawn.record.backgroundIndex) << decoders[i].name;
  }
  return drawn;
}

// "" when equal, else where they first differ: bitmaps of 32 kB make unreadable hex diffs.
std::string Difference(const Bytes& expected, const Bytes& actual) {
  if (expected == actual) return "";
  if (expected.size() != actual.size()) {
    return "expected " + std::to_string(expected.size()) + " bytes, got " +
           std::to_string(actual.size());
  }
  std::size_t first = 0;
  while (expected[first] == actual[first]) ++first;
  const std::size_t count = std::min<std::size_t>(8, expected.size() - first);
  return "from byte " + std::to_string(first) + ": expected " +
         ToHex(expected.data() + first, count) + ", got " + ToHex(actual.data() + first, count);
}

struct Case {
  std::string name;
  const char* topField;
  const char* bottomField;
  int32_t width, height;
  int32_t bitmapWidth, bitmapHeight;
  std::string rows;  // the whole bound, row by row; "|" between rows is for the reader only
  int32_t top = 0, left = 0;
  std::array<uint8_t, 4> shown = {1, 1, 1, 1};
};

// The two fields back to back, the top field first, as in a packet.
SubBitmapInfo RecordFor(const Case& c, const Bytes& top, const Bytes& bottom) {
  SubBitmapInfo info{};
  info.topFieldStart = 0;
  info.bottomFieldStart = static_cast<int32_t>(top.size());
  info.dataEnd = static_cast<int32_t>(top.size() + bottom.size());
  info.width = c.width;
  info.height = c.height;
  info.top = c.top;
  info.left = c.left;
  info.bitmapWidth = c.bitmapWidth;
  info.bitmapHeight = c.bitmapHeight;
  for (std::size_t i = 0; i < 4; ++i) info.colorShown[i] = c.shown[i];
  info.backgroundIndex = -99;
  return info;
}

// Every case in every kind of memory: the rows must come out the same, and nothing outside
// the bound and the fields may be touched.
void ExpectRows(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Bytes top = FromHex(c.topField), bottom = FromHex(c.bottomField);
    const Bytes coded = test::Concat({top, bottom});
    const Bytes expected = FromHex(c.rows);
    for (const Memory memory : kEveryMemory) {
      const Drawn drawn = Draw(RecordFor(c, top, bottom), coded, memory);
      EXPECT_EQ(Difference(expected, drawn.bitmap), "") << c.name << ", " << MemoryName(memory);
      EXPECT_TRUE(drawn.guardBytesIntact) << c.name;
    }
  }
}

TEST(FieldDecoder, DisplayFlagsChooseTheBackgroundAndHideIndices) {
  // Top field: the indices 0 1 2 3 0; bottom field: five pixels of index 0.
  const struct {
    std::array<uint8_t, 4> shown;
    int32_t backgroundIndex;
    const char* rows;
  } cases[] = {
      {{1, 1, 1, 1}, 0, "01 23 00 | 00 00 00"},     {{0, 1, 1, 1}, 0, "01 23 00 | 00 00 00"},
      {{1, 0, 1, 1}, 1, "10 23 10 | 11 11 10"},     {{1, 1, 0, 1}, 2, "21 03 20 | 22 22 20"},
      {{1, 1, 1, 0}, 3, "31 20 30 | 33 33 30"},     {{1, 0, 0, 0}, 1, "10 00 10 | 11 11 10"},
      {{0, 1, 0, 1}, 0, "01 03 00 | 00 00 00"},     {{0, 0, 0, 0}, 0, "00 00 00 | 00 00 00"},
      {{255, 2, 0, 128}, 2, "21 03 20 | 22 22 20"},  // any nonzero byte shows its index
  };
  for (const auto& c : cases) {
    const std::string name = "flags " + ToHex(c.shown.data(), 4);
    const Case decode{name, "45 67 40", "14", 5, 2, 6, 2, c.rows, 0, 0, c.shown};
    const Bytes top = FromHex(decode.topField), bottom = FromHex(decode.bottomField);
    const Drawn drawn =
        Draw(RecordFor(decode, top, bottom), test::Concat({top, bottom}), Memory::kGuardPageAfter);
    EXPECT_EQ(ToHex(drawn.bitmap), ToHex(FromHex(c.rows))) << name;
    EXPECT_EQ(drawn.record.backgroundIndex, c.backgroundIndex) << name;
    EXPECT_EQ(ChooseBackgroundIndex(c.shown.data()), c.backgroundIndex) << name;
  }
}

TEST(FieldDecoder, DrawsCodeWordsLinesAndFields) {
  ExpectRows({
      {"the worked example", "96 70", "10", 4, 2, 4, 2, "11 23 | 00 00"},
      {"height 3: the top field's data end after its first line", "96 70", "10", 4, 3, 4, 3,
       "11 23 | 00 00 | EE EE"},
      {"two code words in the last byte of each field", "D6", "13", 4, 2, 4, 2, "11 12 | 33 33"},
      {"data ending in the middle of a line; the bottom field from its own first byte", "D6", "13",
       8, 2, 8, 2, "11 12 EE EE | 33 33 EE EE"},
      {"the line-fill code in the middle of a line", "D0 00 20", "00 03", 10, 2, 10, 2,
       "11 12 22 22 22 | 33 33 33 33 33"},
      {"4 zero groups: a run of 300", "00 4B 10", "00 4B 20", 300, 2, 300, 2,
       Repeat("11", 150) + "|" + Repeat("22", 150)},
      {"5 zero groups: a run of 1100", "00 11 31", "00 11 32", 1100, 2, 1100, 2,
       Repeat("11", 550) + "|" + Repeat("22", 550)},
      {"6 zero groups: a run of 5000", "00 04 E2 30", "00 04 E2 10", 5000, 2, 5000, 2,
       Repeat("33", 2500) + "|" + Repeat("11", 2500)},
      {"a run past the line's width is drawn in full, then the next line goes to row 2", "1A 13",
       "", 4, 4, 8, 4, "22 22 22 EE | EE EE EE EE | 33 33 EE EE | EE EE EE EE"},
      {"the bottom field is drawn after the top field", "1A", "13", 4, 2, 4, 2, "22 22 | 33 33"},
      {"odd width leaves the last low nibble 0", "15 15", "15 15", 5, 4, 8, 4,
       "11 11 10 EE | 11 11 10 EE | 11 11 10 EE | 11 11 10 EE"},
      {"height 1 draws line 0 only", "96 70", "10", 4, 1, 4, 2, "11 23 | EE EE"},
      {"height 0 draws nothing", "96 70", "10", 4, 0, 4, 2, "EE EE | EE EE"},
      {"a negative height draws nothing", "96 70", "10", 4, -2, 4, 2, "EE EE | EE EE"},
      {"lines from height on are not read", "11 12", "13 11", 4, 2, 4, 4,
       "11 11 | 33 33 | EE EE | EE EE"},
      {"width 0: each word is a line, drawn in full, and line-fill draws nothing", "D0 00 01 60",
       "", 0, 6, 4, 6, "11 10 | EE EE | EE EE | EE EE | 20 EE | EE EE"},
  });
}

// Lines of 8 pixels: 4 of index 1 then 4 of 2 (line 0), 3 then 1, 2 then 3, 1 then 3, into a
// bitmap 12 x 6 (rows of 6 bytes, bound 36).
Case Placement(const std::string& name, int32_t top, int32_t left, const std::string& rows) {
  return {name, "11 12 12 13", "13 11 11 13", 8, 4, 12, 6, rows, top, left};
}

// Lines of 96 pixels in a top field of 76 bytes: long enough for the unchecked loop to take
// the first words of the first lines (runs of one pixel sixteen and eight at a time, short runs
// from an odd pixel count) before the checked loop takes the long run that ends each line.
TEST(FieldDecoder, LinesLongEnoughForTheUncheckedLoopDrawInEveryBuild) {
  // Line A: 32 runs of one pixel (1 2 1 2 ...), 4 of index 3, 60 of index 1, a pad nibble.
  const std::string lineA = Repeat("56", 16) + "13 0F 10";
  // Line B: 5 of index 2, 32 runs of one pixel (1 2 ...), 59 of index 3, a pad nibble.
  const std::string lineB = "16 " + Repeat("56", 16) + "0E F0";
  const std::string rowA = Repeat("12", 16) + "33 33 " + Repeat("11", 30);
  const std::string rowB = "22 22 " + Repeat("21", 16) + "23 " + Repeat("33", 29);
  const std::string blankRow = Repeat("33", 48);
  const std::string top = lineA + " " + lineB + " " + lineA + " " + lineB;
  const std::string rows = rowA + blankRow + rowB + blankRow + rowA + blankRow + rowB + blankRow;
  ExpectRows({{"four long lines over line-fill lines", top.c_str(), "00 03 00 03 00 03 00 03", 96,
               8, 96, 8, rows}});
}

TEST(FieldDecoder, PlacesLinesWithoutClippingAndNeverWritesOutsideTheBound) {
  const std::string empty = "EE EE EE EE EE EE |";
  ExpectRows({
      Placement("inside", 0, 0,
                "11 11 22 22 EE EE | 33 33 11 11 EE EE | 22 22 33 33 EE EE |"
                "11 11 33 33 EE EE |" +
                    empty + empty),
      Placement("left 2 is byte column 1", 0, 2,
                "EE 11 11 22 22 EE | EE 33 33 11 11 EE | EE 22 22 33 33 EE |"
                "EE 11 11 33 33 EE |" +
                    empty + empty),
      Placement("left 3 acts as left 2", 0, 3,
                "EE 11 11 22 22 EE | EE 33 33 11 11 EE | EE 22 22 33 33 EE |"
                "EE 11 11 33 33 EE |" +
                    empty + empty),
      Placement(
          "top -1: line 0 is above the bitmap", -1, 0,
          "33 33 11 11 EE EE | 22 22 33 33 EE EE | 11 11 33 33 EE EE |" + empty + empty + empty),
      Placement("left -2: line 0 starts before the bitmap, the others in the row above", 0, -2,
                "EE EE EE EE EE 33 | 33 11 11 EE EE 22 | 22 33 33 EE EE 11 | 11 33 33 EE EE EE |" +
                    empty + empty),
      Placement("left -3 acts as left -2", 0, -3,
                "EE EE EE EE EE 33 | 33 11 11 EE EE 22 | 22 33 33 EE EE 11 | 11 33 33 EE EE EE |" +
                    empty + empty),
      Placement("top 1, left 8: lines run on into the next row", 1, 8,
                empty + "EE EE EE EE 11 11 | 22 22 EE EE 33 33 | 11 11 EE EE 22 22 |"
                        "33 33 EE EE 11 11 | 33 33 EE EE EE EE"),
      Placement("left 9 acts as left 8", 1, 9,
                empty + "EE EE EE EE 11 11 | 22 22 EE EE 33 33 | 11 11 EE EE 22 22 |"
                        "33 33 EE EE 11 11 | 33 33 EE EE EE EE"),
      Placement("left 12 is the start of the next row", 0, 12,
                empty +
                    "11 11 22 22 EE EE | 33 33 11 11 EE EE | 22 22 33 33 EE EE |"
                    "11 11 33 33 EE EE |" +
                    empty),
      Placement("top 4: lines 2 and 3 lie beyond the bound", 4, 0,
                empty + empty + empty + empty + "11 11 22 22 EE EE | 33 33 11 11 EE EE"),
      Placement("top 5, left 8: four pixels fit before the bound", 5, 8,
                empty + empty + empty + empty + empty + "EE EE EE EE 11 11"),
      Placement("top -4: all above", -4, 0, empty + empty + empty + empty + empty + empty),
      Placement("top 6: all below", 6, 0, empty + empty + empty + empty + empty + empty),
      // Rows of 3 bytes and a bound of 7: the last byte belongs to no whole row.
      {"odd bitmapWidth", "11 12", "13 11", 8, 2, 7, 2, "EE EE EE | 11 11 22 | 33", 1, 0},
      // Sixteen runs of one pixel (1 2 1 2 ...) fill the bound's 8 bytes exactly; the 17th
      // pixel of the line lies at the bound and must be neither read nor written there.
      {"a line that fills the bound with single pixels and goes on", "56 56 56 56 56 56 56 56 50",
       "", 17, 1, 16, 1, "12 12 12 12 12 12 12 12"},
      // Runs of 2, 15 and 15 pixels (9, 3E, 3F) fill the bound's 16 bytes exactly, the last one
      // starting 8 bytes before it; the run of 4 behind them (11) starts at the bound and must
      // not touch the byte there.
      {"short runs that fill the bound and go on", "93 E3 F1 10", "", 40, 1, 32, 1,
       "11 22 22 22 22 22 22 22 23 33 33 33 33 33 33 33"},
  });
}

// A 65536 x 1 bitmap has rows of 32768 bytes and a bound of 32768. Wrapped to 32 bits, top
// 0x40000000 gives the origin 0, and so do the other far placements below.
TEST(FieldDecoder, ExtremePlacementsComputeTheirGeometryWithoutOverflow) {
  const std::string nothing = Repeat("EE", 32768);
  const auto wide = [](const std::string& name, int32_t top, int32_t left,
                       const std::string& rows) -> Case {
    return {name, "11", "12", 4, 2, 65536, 1, rows, top, left};
  };
  ExpectRows({
      wide("top 0x40000000", 0x40000000, 0, nothing),
      wide("top -0x40000000", -0x40000000, 0, nothing),
      wide("top 0x20000: origin 2^32", 0x20000, 0, nothing),
      wide("top 0x1FFFF: line 1 at 2^32", 0x1FFFF, 0, nothing),
      wide("left INT32_MAX", 0, INT32_MAX, nothing),
      wide("left INT32_MIN", 0, INT32_MIN, nothing),
      wide("top and left INT32_MAX", INT32_MAX, INT32_MAX, nothing),
      wide("top and left INT32_MIN", INT32_MIN, INT32_MIN, nothing),
      wide("top -0x7FFF, left INT32_MAX: the last byte", -0x7FFF, INT32_MAX,
           Repeat("EE", 32767) + "11"),
      wide("top 0x8000, left INT32_MIN: the first bytes", 0x8000, INT32_MIN,
           "11 11" + Repeat(" EE", 32766)),
      {"huge width with line-fill codes stops at the bound", "00 01", "00 02", INT32_MAX, 2, 8, 2,
       "11 11 11 11 | 22 22 22 22"},
      {"huge width keeps a line going across words", "11 12", "13", INT32_MAX, 2, 8, 2,
       "11 11 22 22 | 33 33 EE EE"},
      {"INT32_MIN width: every word is a line", "11 12", "13 00 01", INT32_MIN, 4, 8, 4,
       "11 11 EE EE | 33 33 EE EE | 22 22 EE EE | EE EE EE EE"},
      {"huge height: lines until the data end", "11 12 11", "13 13 13", 4, INT32_MAX, 4, 6,
       "11 11 | 33 33 | 22 22 | 33 33 | 11 11 | 33 33"},
      {"huge left and width", "00 01", "00 02", INT32_MAX, 2, 8, 2, "EE EE EE EE | EE EE EE EE", 0,
       INT32_MAX},
  });
}

TEST(FieldDecoder, BoundOfZeroOrLessDrawsNothingButStoresTheBackground) {
  const struct {
    const char* name;
    int32_t bitmapWidth, bitmapHeight;
  } cases[] = {
      {"bitmapWidth 0", 0, 2},
      {"1 x 1 rounds down to 0 bytes", 1, 1},
      {"bitmapHeight 0", 4, 0},
      {"negative bitmapHeight", 4, -2},
      {"negative bitmapWidth", -4, 2},
      {"INT32_MAX x 0", INT32_MAX, 0},
      {"a product that is negative in 64 bits but positive wrapped to 32", 0x20000001, -7},
  };
  for (const auto& c : cases) {
    const Case decode{c.name,         "96 70", "10", 4, 2,           c.bitmapWidth,
                      c.bitmapHeight, "",      0,    0, {1, 1, 0, 1}};
    const Bytes top = FromHex(decode.topField), bottom = FromHex(decode.bottomField);
    for (const Memory memory : kEveryMemory) {
      const Drawn drawn = Draw(RecordFor(decode, top, bottom), test::Concat({top, bottom}), memory);
      EXPECT_TRUE(drawn.bitmap.empty()) << c.name;
      EXPECT_TRUE(drawn.guardBytesIntact) << c.name;
      EXPECT_EQ(drawn.record.backgroundIndex, 2) << c.name;
    }
  }
}

TEST(FieldDecoder, NegativeBitmapWidthAndHeightRunRowsBackwardFromTheFirstByte) {
  // Rows of -2 bytes and a bound of 8: line 0 lands at byte 0, line 1 would start at -2.
  ExpectRows({{"-4 x -4", "96 70", "10", 4, 2, -4, -4, "11 23 EE EE EE EE EE EE"}});
}

// A code word that needs a group past its field's end ends the field and draws nothing; the
// top field never borrows the bottom field's bytes, nor the bottom field those after dataEnd.
// Words are whole nibbles, so a counted word always has its index in the byte of its last run
// group: only the zero groups, the run bits, or the line-fill index can be cut off.
TEST(FieldDecoder, WordCutOffByTheEndOfItsFieldDrawsNothing) {
  ExpectRows({
      {"cut inside the zero groups", "D0", "13", 8, 2, 8, 2, "11 10 EE EE | 33 33 EE EE"},
      {"line-fill cut before its index", "D0 00", "13", 8, 2, 8, 2, "11 10 EE EE | 33 33 EE EE"},
      {"cut inside the run bits", "00 04", "13", 8, 2, 8, 2, "EE EE EE EE | 33 33 EE EE"},
      {"an 8-bit run cut after its first group", "01", "13", 8, 2, 8, 2,
       "EE EE EE EE | 33 33 EE EE"},
      {"only zero groups", "00", "13", 8, 2, 8, 2, "EE EE EE EE | 33 33 EE EE"},
      {"the field ends with lines left", "11 00", "13 12", 4, 4, 4, 4,
       "11 11 | 33 33 | EE EE | 22 22"},
      {"in the bottom field", "11", "13 D0", 4, 4, 4, 4, "11 11 | 33 33 | EE EE | 11 10"},
  });
}

// Only the top field, ending exactly at an inaccessible page; the bottom field is empty there.
TEST(FieldDecoder, TopFieldEndingAtAnInaccessiblePageIsNotReadPast) {
  const struct {
    const char* name;
    const char* topField;
    int32_t width;
    const char* rows;
  } cases[] = {
      {"a whole line", "96 70", 4, "11 23 | EE EE"},
      {"two words in the last byte", "D6", 4, "11 12 | EE EE"},
      {"data ending mid-line", "D6", 8, "11 12 EE EE | EE EE EE EE"},
      {"a counted word cut off", "D0", 8, "11 10 EE EE | EE EE EE EE"},
      {"line-fill cut before its index", "D0 00", 8, "11 10 EE EE | EE EE EE EE"},
      {"cut inside the run bits", "00 04", 8, "EE EE EE EE | EE EE EE EE"},
      {"a line ending on the pad nibble", "45 67 40", 5, "01 23 00 | EE EE EE"},
  };
  for (const auto& c : cases) {
    const Bytes top = FromHex(c.topField);
    GuardedBuffer data(top.size());
    data.CopyFrom(top.data());
    const int32_t bitmapWidth = c.width % 2 == 0 ? c.width : c.width + 1;
    Bytes bitmap(kGuardBytes + static_cast<std::size_t>(bitmapWidth) + kGuardBytes, kSentinel);
    SubBitmapInfo info{};
    info.topFieldStart = 0;
    info.bottomFieldStart = info.dataEnd = static_cast<int32_t>(top.size());
    info.width = c.width;
    info.height = 2;
    info.rleData = data.data();
    info.bitmap = bitmap.data() + kGuardBytes;
    info.bitmapWidth = bitmapWidth;
    info.bitmapHeight = 2;
    for (uint8_t& flag : info.colorShown) flag = 1;
    for (const Decoder& decoder : EveryDecoder()) {
      std::fill(bitmap.begin(), bitmap.end(), kSentinel);
      SubBitmapInfo record = info;
      decoder.decode(&record);
      EXPECT_EQ(ToHex(bitmap.data() + kGuardBytes, static_cast<std::size_t>(bitmapWidth)),
                ToHex(FromHex(c.rows)))
          << c.name << ", " << decoder.name;
      const std::size_t size = bitmap.size();
      for (std::size_t i = 0; i < kGuardBytes; ++i) {
        EXPECT_EQ(bitmap[i], kSentinel) << c.name << ", " << decoder.name;
        EXPECT_EQ(bitmap[size - 1 - i], kSentinel) << c.name << ", " << decoder.name;
      }
    }
  }
}

// The 56-byte packet of the worked example: header, then 96 70 and 10.
const char* const kWorkedPacket = test::worked::kPacketHex;

TEST(FieldDecoder, OffsetsCountFromWhereverRleDataPoints) {
  const struct {
    const char* name;
    const char* data;
    std::ptrdiff_t rleOffset;
    int32_t topFieldStart, bottomFieldStart, dataEnd;
    const char* rows;
  } cases[] = {
      {"rleData at the packet's first byte", kWorkedPacket, 0, 53, 55, 56, "11 23 | 00 00"},
      {"rleData at byte 53 of the packet", kWorkedPacket, 53, 0, 2, 3, "11 23 | 00 00"},
      {"rleData behind the fields: negative offsets", "96 70 10", 3, -3, -1, 0, "11 23 | 00 00"},
      {"a top field that starts at its end draws nothing", "96 70 10", 0, 2, 2, 3, "EE EE | 00 00"},
      {"a top field that starts past its end draws nothing", "96 70 10", 0, 3, 2, 3,
       "EE EE | 00 00"},
      {"a bottom field that starts at its end draws nothing", "96 70 10", 0, 0, 2, 2,
       "11 23 | EE EE"},
      {"a bottom field that starts past its end draws nothing", "96 70 10", 0, 0, 2, 1,
       "11 23 | EE EE"},
  };
  for (const auto& c : cases) {
    SubBitmapInfo info{};
    info.topFieldStart = c.topFieldStart;
    info.bottomFieldStart = c.bottomFieldStart;
    info.dataEnd = c.dataEnd;
    info.width = 4;
    info.height = 2;
    info.bitmapWidth = 4;
    info.bitmapHeight = 2;
    for (uint8_t& flag : info.colorShown) flag = 1;
    for (const Memory memory : kEveryMemory) {
      const Drawn drawn = Draw(info, FromHex(c.data), memory, c.rleOffset);
      EXPECT_EQ(ToHex(drawn.bitmap), ToHex(FromHex(c.rows)))
          << c.name << ", " << MemoryName(memory);
      EXPECT_TRUE(drawn.guardBytesIntact) << c.name;
      EXPECT_EQ(drawn.record.backgroundIndex, 0) << c.name;
    }
  }
}

TEST(FieldDecoder, WritesNoFieldOfTheRecordButBackgroundIndex) {
  SubBitmapInfo info{};
  info.dataEnd = 3;
  info.bottomFieldStart = 2;
  info.reserved = 0xDEADBEEF;
  info.backgroundIndex = 12345;  // a stale value, overwritten
  info.colorShown[0] = 7, info.colorShown[1] = 7, info.colorShown[2] = 7, info.colorShown[3] = 0;
  info.width = 4;
  info.height = 2;
  info.top = 0;
  info.left = 1;
  info.bitmapWidth = 4;
  info.bitmapHeight = 2;
  const Bytes coded = FromHex("96 70 10");
  Bytes bitmap(4, kSentinel);
  info.rleData = coded.data();
  info.bitmap = bitmap.data();
  SubBitmapInfo expected = info;
  expected.backgroundIndex = 3;
  for (const Decoder& decoder : EveryDecoder()) {
    std::fill(bitmap.begin(), bitmap.end(), kSentinel);
    SubBitmapInfo record = info;
    decoder.decode(&record);
    EXPECT_EQ(ToHex(reinterpret_cast<const uint8_t*>(&record), sizeof record),
              ToHex(reinterpret_cast<const uint8_t*>(&expected), sizeof expected))
        << decoder.name;
    // Index 3 hidden: index 0 drawn as 3, 3 as 0.
    EXPECT_EQ(ToHex(bitmap), "11 20 33 33") << decoder.name;
  }
}

}  // namespace
}  // namespace xsub::codec
