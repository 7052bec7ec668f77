// The VobSub reader's units on hand-worked bytes: the nibble codes of a field, the control
// commands, the index's lines, and units reassembled from packs of the test writer.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/disc/vobsub_writer.h"
#include "support/test_util.h"
#include "track/vobsub/vobsub_control.h"
#include "track/vobsub/vobsub_index.h"
#include "track/vobsub/vobsub_rle.h"
#include "track/vobsub/vobsub_stream.h"

namespace xsub::track {
namespace {

using xsub::test::FromHex;

// A unit's four header bytes, then the fields given; the pixel data ends where they do.
std::vector<uint8_t> UnitOf(const std::string& top, const std::string& bottom,
                            VobSubFields& fields) {
  std::vector<uint8_t> unit = {0, 0, 0, 0};
  const std::vector<uint8_t> topBytes = FromHex(top), bottomBytes = FromHex(bottom);
  fields.top = 4;
  unit.insert(unit.end(), topBytes.begin(), topBytes.end());
  fields.bottom = static_cast<uint32_t>(unit.size());
  unit.insert(unit.end(), bottomBytes.begin(), bottomBytes.end());
  fields.end = static_cast<uint32_t>(unit.size());
  return unit;
}

std::vector<uint8_t> Runs(std::initializer_list<std::pair<int, uint8_t>> runs) {
  std::vector<uint8_t> pixels;
  for (const auto& [length, index] : runs)
    pixels.insert(pixels.end(), static_cast<std::size_t>(length), index);
  return pixels;
}

TEST(VobSubFields, DecodesEachCodeLengthAndInterlacesTheFields) {
  const struct {
    const char* name;
    const char* top;     // line 0
    const char* bottom;  // line 1
    int32_t width;
    std::vector<uint8_t> pixels;
  } cases[] = {
      // 4 bits: run 2 of index 1 is 1001 = 9; then run 1 of index 3 is 0111 = 7.
      {"4-bit codes", "97", "97", 3, {1, 1, 3, 1, 1, 3}},
      // 8 bits: run 4 of index 2 is 0001 0010 = 12.
      {"8-bit code", "12", "13", 4, {2, 2, 2, 2, 3, 3, 3, 3}},
      // 12 bits: run 16 of index 1 is 0000 0100 0001 = 041, a pad nibble after.
      {"12-bit code", "04 10", "04 20", 16, Runs({{16, 1}, {16, 2}})},
      // 16 bits: run 0 fills the line: 0000 0000 0000 0011 for index 3.
      {"16-bit fill to the line's end", "00 03", "00 00", 5, {3, 3, 3, 3, 3, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    VobSubFields fields;
    const std::vector<uint8_t> unit = UnitOf(c.top, c.bottom, fields);
    std::vector<uint8_t> indices;
    ASSERT_EQ(DecodeVobSubFields(unit, fields, c.width, 2, indices), std::nullopt) << c.name;
    EXPECT_EQ(indices, c.pixels) << c.name;
  }
}

TEST(VobSubFields, Reads64To255PixelRunsIn16Bits) {
  // Run 64 of index 2: 64 << 2 | 2 = 258 = 0102.
  VobSubFields fields;
  const std::vector<uint8_t> unit = UnitOf("01 02", "01 01", fields);
  std::vector<uint8_t> indices;
  ASSERT_EQ(DecodeVobSubFields(unit, fields, 64, 2, indices), std::nullopt);
  EXPECT_EQ(std::count(indices.begin(), indices.begin() + 64, 2), 64);
  EXPECT_EQ(std::count(indices.begin() + 64, indices.end(), 1), 64);
}

TEST(VobSubFields, RefusesCodesThatOverrunTheirLineOrField) {
  const struct {
    const char* name;
    const char* top;
    const char* bottom;
    int32_t width;
    int32_t height;
    const char* says;
  } cases[] = {
      {"a run past the line", "12", "12", 3, 2, "overruns line 1"},
      {"the top field ends early", "94", "00 01", 8, 2, "top field's code ends in line 1"},
      {"the bottom field reaches the control data", "00 01", "97", 8, 2,
       "bottom field's code ends in line 2"},
      {"fewer bytes than lines", "97", "", 3, 4, "cannot cover 4 lines"},
  };
  for (const auto& c : cases) {
    VobSubFields fields;
    const std::vector<uint8_t> unit = UnitOf(c.top, c.bottom, fields);
    std::vector<uint8_t> indices;
    const auto fault = DecodeVobSubFields(unit, fields, c.width, c.height, indices);
    ASSERT_TRUE(fault.has_value()) << c.name;
    EXPECT_NE(fault->message.find(c.says), std::string::npos) << c.name << ": " << fault->message;
  }
}

TEST(VobSubControl, ReadsEveryCommand) {
  // Size 0x27, control at 4. Sequence 1 at 4 (date 0, next 0x21): forced start, colours of
  // indices 3 2 1 0 = 4 3 2 1, contrast F F 8 0, area x 16..31 y 2..5, fields at 4 and 5, a
  // colour change of 2 data bytes, end. Sequence 2 at 0x21 (date 0x64): stop, end.
  const std::vector<uint8_t> bytes = FromHex(
      "00 27 00 04"
      " 00 00 00 21 00 03 43 21 04 FF 80 05 01 00 1F 00 20 05 06 00 04 00 05 07 00 02 AA BB FF"
      " 00 64 00 21 02 FF");
  VobSubControl control;
  ASSERT_EQ(ReadVobSubControl(bytes, control), std::nullopt);
  EXPECT_EQ(control.startDate, 0u);
  EXPECT_TRUE(control.forced);
  EXPECT_EQ(control.stopDate, 0x64u);
  EXPECT_EQ(control.colors, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(control.alpha, (std::array<uint8_t, 4>{0, 8, 15, 15}));
  ASSERT_TRUE(control.area.has_value());
  EXPECT_EQ(control.area->x1, 16);
  EXPECT_EQ(control.area->x2, 31);
  EXPECT_EQ(control.area->y1, 2);
  EXPECT_EQ(control.area->y2, 5);
  EXPECT_EQ(control.topField, 4u);
  EXPECT_EQ(control.bottomField, 5u);
  EXPECT_TRUE(control.colourChanges);
  EXPECT_EQ(VobSubDateMs(0x64), 1138u);  // 100 x 1024 / 90 = 1137.8
}

TEST(VobSubControl, RefusesDamagedSequences) {
  const struct {
    const char* name;
    const char* hex;
    const char* says;
    uint64_t offset;  // the unit's byte the fault lies at
  } cases[] = {
      {"a control offset past the unit", "00 08 00 09 00 00 00 04", "lies outside", 2},
      {"a sequence without its end", "00 09 00 04 00 00 00 04 01", "runs past the end", 9},
      {"a link backwards", "00 0F 00 04 00 00 00 0A 01 FF 00 00 00 04 FF", "links to offset 4", 12},
      {"an unknown command", "00 0A 00 04 00 00 00 04 09 FF", "unknown control command 9", 8},
      {"an area cut short", "00 0B 00 04 00 00 00 04 05 00 FF", "runs past the end", 9},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> unit = FromHex(c.hex);
    VobSubControl control;
    const auto fault = ReadVobSubControl(unit, control);
    ASSERT_TRUE(fault.has_value()) << c.name;
    EXPECT_NE(fault->message.find(c.says), std::string::npos) << c.name << ": " << fault->message;
    EXPECT_EQ(fault->offset, c.offset) << c.name;
  }
}

TEST(VobSubIndex, ReadsTheLinesAReaderNeeds) {
  const std::string text =
      "# VobSub index file, v7 (do not modify this line!)\n"
      "size: 720x480\n"
      "palette: 000000, 828282, ffffff, 102030, 000000, 000000, 000000, 000000, 000000, 000000,"
      " 000000, 000000, 000000, 000000, 000000, a0b0c0\n"
      "custom colors: ON, tridx: 1000, colors: 000000, 444444, 888888, cccccc\n"
      "langidx: 1\n"
      "id: en, index: 0\n"
      "timestamp: 00:01:02:345, filepos: 00000a800\n"
      "id: fr, index: 1\n"
      "delay: 00:00:01:000\n"
      "timestamp: 01:00:00:001, filepos: 000001000\n"
      "delay: -00:00:00:500\n"
      "timestamp: 01:00:01:001, filepos: 000002000\n";
  Report report;
  const VobSubIndex index = ParseVobSubIndex(text, "in.idx", report);
  EXPECT_EQ(index.frameWidth, 720);
  EXPECT_EQ(index.frameHeight, 480);
  EXPECT_EQ(index.paletteCount, 16);
  EXPECT_EQ(index.palette[1], (Color{0x82, 0x82, 0x82}));
  EXPECT_EQ(index.palette[15], (Color{0xa0, 0xb0, 0xc0}));
  EXPECT_TRUE(index.customColors);
  EXPECT_EQ(index.customTransparent, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(index.custom[3], (Color{0xcc, 0xcc, 0xcc}));
  EXPECT_EQ(index.langIdx, 1);
  ASSERT_EQ(index.languages.size(), 2u);
  EXPECT_EQ(index.languages[0].code, "en");
  ASSERT_EQ(index.languages[0].entries.size(), 1u);
  EXPECT_EQ(index.languages[0].entries[0].ms, 62345u);
  EXPECT_EQ(index.languages[0].entries[0].filepos, 0xa800u);
  ASSERT_EQ(index.languages[1].entries.size(), 2u);
  EXPECT_EQ(index.languages[1].entries[0].ms, 3601001u);
  EXPECT_EQ(index.languages[1].entries[1].ms, 3601501u);  // both delays: 1 s, then -0.5 s
  EXPECT_TRUE(report.problems.empty());
}

TEST(VobSubIndex, ToldLinesAreLeftOutInKeepGoingMode) {
  const struct {
    const char* name;
    const char* line;
    const char* says;
  } cases[] = {
      {"a timestamp that goes back", "timestamp: 00:00:01:000, filepos: 000000800",
       "in.idx:4: the timestamp goes back"},
      {"a timestamp that does not read", "timestamp: 00:00:1, filepos: 000000800",
       "in.idx:4: the timestamp is not hh:mm:ss:mmm"},
      {"no filepos", "timestamp: 00:00:09:000", "in.idx:4: the timestamp has no hexadecimal"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("size: 720x576\nid: en, index: 0\n") +
                             "timestamp: 00:00:05:000, filepos: 000000000\n" + c.line + "\n";
    Report strict;
    try {
      ParseVobSubIndex(text, "in.idx", strict);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const TrackError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
          << c.name << ": " << error.what();
    }
    Report lenient;
    lenient.keepGoing = true;
    const VobSubIndex index = ParseVobSubIndex(text, "in.idx", lenient);
    EXPECT_EQ(index.languages[0].entries.size(), 1u) << c.name;
    EXPECT_EQ(lenient.problems.size(), 1u) << c.name;
  }
}

TEST(VobSubIndex, RefusesTheDelayThatShiftsTimesBy100HoursOrMore) {
  const struct {
    const char* name;
    std::vector<const char*> delays;
    std::vector<int32_t> refused;  // the lines told
    uint32_t ms;                   // the timestamp 99:59:59:999 shifted by the delays kept
  } cases[] = {
      {"one delay at 100 hours", {"100:00:00:000"}, {2}, kMaxTimeMs},
      {"the largest delay the line can write", {"999999:59:59:999"}, {2}, kMaxTimeMs},
      {"two that add up past it", {"-60:00:00:000", "-40:00:00:000"}, {3}, 143999999},
      {"just under it, both ways",
       {"-99:59:59:999", "99:59:59:999", "-99:59:59:999", "-00:00:00:001"},
       {5},
       0},
      {"a sum that comes back within it",
       {"60:00:00:000", "-60:00:00:000", "-50:00:00:000"},
       {},
       179999999},
  };
  for (const auto& c : cases) {
    std::string text = "id: en, index: 0\n";
    for (const char* delay : c.delays) text += std::string("delay: ") + delay + "\n";
    text += "timestamp: 99:59:59:999, filepos: 000000000\n";
    Report report;
    report.keepGoing = true;
    const VobSubIndex index = ParseVobSubIndex(text, "in.idx", report);
    std::vector<int32_t> told;
    for (const Problem& problem : report.problems) {
      told.push_back(problem.place.line);
      EXPECT_NE(problem.message.find("100 hours or more"), std::string::npos)
          << c.name << ": " << problem.Text();
    }
    EXPECT_EQ(told, c.refused) << c.name;
    ASSERT_EQ(index.languages[0].entries.size(), 1u) << c.name;
    EXPECT_EQ(index.languages[0].entries[0].ms, c.ms) << c.name;
  }
}

TEST(VobSubStream, ReassemblesAUnitFromPacksBetweenOtherTracks) {
  // A unit of 5000 bytes spans three 2048-byte packs; another track's unit sits between them.
  std::vector<uint8_t> unit(5000);
  for (std::size_t i = 0; i < unit.size(); ++i) unit[i] = static_cast<uint8_t>(i * 7);
  unit[0] = 5000 >> 8, unit[1] = 5000 & 0xFF;
  const std::vector<uint8_t> ours = xsub::testing::PackVobSubUnit(unit, 90000, 2);
  std::vector<uint8_t> other = {0x00, 0x10, 0x00, 0x04};
  other.resize(16, 0);
  const std::vector<uint8_t> theirs = xsub::testing::PackVobSubUnit(other, 90000, 1);
  ASSERT_EQ(ours.size(), 3u * 2048);
  std::vector<uint8_t> stream(ours.begin(), ours.begin() + 2048);
  stream.insert(stream.end(), theirs.begin(), theirs.end());
  stream.insert(stream.end(), ours.begin() + 2048, ours.end());
  SubpictureUnit read;
  ASSERT_EQ(ReadSubpictureUnit(stream, 0, 2, read), std::nullopt);
  EXPECT_EQ(read.bytes, unit);
  EXPECT_EQ(read.pts, 90000u);
  ASSERT_EQ(ReadSubpictureUnit(stream, 2048, 1, read), std::nullopt);
  EXPECT_EQ(read.bytes, other);
}

TEST(VobSubStream, RefusesPacksOutOfOrderOrCutShort) {
  std::vector<uint8_t> unit(3000, 0x11);
  unit[0] = 3000 >> 8, unit[1] = 3000 & 0xFF;
  const std::vector<uint8_t> packs = xsub::testing::PackVobSubUnit(unit, 9000, 0);
  ASSERT_EQ(packs.size(), 2u * 2048);
  std::vector<uint8_t> swapped(packs.begin() + 2048, packs.end());
  swapped.insert(swapped.end(), packs.begin(), packs.begin() + 2048);
  const std::vector<uint8_t> cut(packs.begin(), packs.begin() + 2048);
  std::vector<uint8_t> twice(packs.begin(), packs.begin() + 2048);
  twice.insert(twice.end(), packs.begin(), packs.end());
  // Another track's pack first: the index names the pack where the unit starts.
  std::vector<uint8_t> other = {0x00, 0x08, 0x00, 0x04, 0, 0, 0, 0};
  std::vector<uint8_t> late = xsub::testing::PackVobSubUnit(other, 9000, 3);
  late.insert(late.end(), packs.begin(), packs.end());
  const struct {
    const char* name;
    const std::vector<uint8_t>& stream;
    uint64_t filepos;
    const char* says;
    uint64_t offset;  // the stream's byte the fault lies at
  } cases[] = {
      {"the second pack first", swapped, 0, "carries no PTS: packs out of order", 14},
      {"the stream ends inside the unit", cut, 0, "cut short: 2019 of its 3000 bytes", 2048},
      {"a new unit before this one ends", twice, 0, "a new unit begins at byte 2062", 2062},
      {"no pack at the offset", packs, 100, "no pack starts there", 100},
      {"the unit in a later pack than named", late, 0, "the pack holds no packet of the track",
       2048},
      {"an offset past the stream", packs, 9999, "past the end of the picture data, of 4096 bytes",
       9999},
  };
  for (const auto& c : cases) {
    SubpictureUnit read;
    const auto fault = ReadSubpictureUnit(c.stream, c.filepos, 0, read);
    ASSERT_TRUE(fault.has_value()) << c.name;
    EXPECT_NE(fault->message.find(c.says), std::string::npos) << c.name << ": " << fault->message;
    EXPECT_EQ(fault->offset, c.offset) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
