// The C++ face: owned packets, the checked encoder and the header reader for untrusted bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frame/heap.h"
#include "support/guard_page.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "xsub.hpp"

namespace xsub {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;

// The worked example (support/worked_example.h) as the C++ face takes its colours.
const std::array<Color, 3> kColors = {{{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}}};

// 56 bytes: the 53-byte header, the top field 96 70 and the bottom field 10. Tests below patch and
// cut it by these offsets.
Bytes WorkedExample() { return FromHex(test::worked::kPacketHex); }

// The size may be at most 56, the length of the whole example. Prefix(54), for one, keeps the
// header and the first of the two top field bytes.
Bytes Prefix(std::size_t size) {
  const Bytes whole = WorkedExample();
  return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
}

// A packet of the worked example's header with other geometry and fields.
Bytes WithFields(uint16_t width, uint16_t height, const std::string& topHex,
                 const std::string& bottomHex) {
  Bytes packet = WorkedExample();
  // Drops the example's three field bytes but keeps its timestamp, position (10, 20) and palette,
  // so these add no problems of their own to a case.
  packet.resize(kHeaderSize);
  const Bytes top = FromHex(topHex);
  const Bytes bottom = FromHex(bottomHex);
  // Header numbers are 16 bits, low byte first: 300 is 0x012C and is stored as 2C 01.
  const auto store = [&](std::size_t at, unsigned value) {
    packet[at] = static_cast<uint8_t>(value & 0xFF);
    packet[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  store(27, width);
  store(29, height);
  // Right and bottom are the last column and row inside the subtitle, so width 300 at left 10
  // gives 309. Keeping them in step with the size stops ParseHeader from adding a mismatch to the
  // problems a case is about.
  store(35, 10u + width - 1u);
  store(37, 20u + height - 1u);
  // The bottom field's offset counts from the end of the header, so it equals the size of the top
  // field, which comes first.
  store(39, static_cast<unsigned>(top.size()));
  packet.insert(packet.end(), top.begin(), top.end());
  packet.insert(packet.end(), bottom.begin(), bottom.end());
  return packet;
}

// The numeric codes in order, each followed by a space, for failure messages; an empty list gives
// an empty string.
std::string Codes(const std::vector<Error>& errors) {
  std::string codes;
  for (const Error& error : errors) codes += std::to_string(static_cast<int>(error.code)) + " ";
  return codes;
}

TEST(XsubHpp, EncodeGivesTheWorkedExampleByteForByte) {
  // Two pixels a byte, the left one in the high nibble: 11 23 is the row 1 1 2 3, and 00 00 the
  // row below.
  const Bytes pixels = FromHex("11 23 00 00");
  // The geometry is left, top, width, height. The times are milliseconds: 3723004 = 3600000 + 2 *
  // 60000 + 3004, which the packet writes as 01:02:03.004.
  Result<Packet> packet = Encode(pixels, {10, 20, 4, 2}, kColors, {3723004, 3725500});
  ASSERT_TRUE(packet.ok()) << packet.error().message;
  EXPECT_EQ(ToHex(packet->data(), packet->size()), ToHex(WorkedExample()));
}

TEST(XsubHpp, EncodeNamesWhatItCannotPutIntoAPacket) {
  // Eight bytes are twice what 4 x 2 packed pixels take, so the position and time cases also
  // require those checks to come before the one for too many pixels.
  const Bytes small(8, 0x11);
  // Neighbouring pixels differ, so there are no runs to shorten and each pixel costs a nibble. The
  // top field's 80000 bytes exceed 65535, the largest bottom field offset that 16 bits can hold.
  const Bytes alternating(4000 * 80 / 2, 0x12);  // 40 lines of 2000 bytes in the top field
  const struct {
    const char* name;
    // A reference, so that the large bitmap is not copied into its case; both pixel buffers
    // outlive the table.
    const Bytes& pixels;
    // The two cases beyond 16 bits set the other dimension to 0: no pixels are needed then, and a
    // shortage of pixels cannot be the reason for the refusal.
    Geometry geometry;
    Interval interval;
    Errc code;
    // Text the message must contain: the value refused, the limit it passed or the size needed, so
    // that a caller can see what to change.
    const char* says;
  } cases[] = {
      {"negative width", small, {0, 0, -4, 2}, {0, 1}, Errc::kNegativeSize, "-4"},
      {"negative height", small, {0, 0, 4, -2}, {0, 1}, Errc::kNegativeSize, "-2"},
      {"width beyond 16 bits", small, {0, 0, 65536, 0}, {0, 1}, Errc::kSizeTooLarge, "65535"},
      {"height beyond 16 bits", small, {0, 0, 0, 65536}, {0, 1}, Errc::kSizeTooLarge, "65535"},
      {"left below -32768", small, {-32769, 0, 4, 2}, {0, 1}, Errc::kPositionOutOfRange, "-32769"},
      {"top beyond 65535", small, {0, 65536, 4, 2}, {0, 1}, Errc::kPositionOutOfRange, "65536"},
      {"4 x 5 pixels need 10 bytes", small, {0, 0, 4, 5}, {0, 1}, Errc::kPixelsTooShort, "10"},
      {"start at 100 hours",
       small,
       {0, 0, 4, 2},
       {360000000, 360000001},
       Errc::kTimeTooLarge,
       "360000000"},
      {"end at 100 hours", small, {0, 0, 4, 2}, {0, 360000000}, Errc::kTimeTooLarge, "360000000"},
      {"end before start", small, {0, 0, 4, 2}, {1000, 999}, Errc::kEndBeforeStart, "999"},
      {"a top field of 80,000 bytes",
       alternating,
       {0, 0, 4000, 80},
       {0, 1},
       Errc::kTopFieldTooLarge,
       "80000"},
  };
  for (const auto& c : cases) {
    const Result<Packet> packet = Encode(c.pixels, c.geometry, kColors, c.interval);
    ASSERT_FALSE(packet.ok()) << c.name;
    EXPECT_EQ(packet.error().code, c.code) << c.name;
    EXPECT_NE(packet.error().message.find(c.says), std::string::npos)
        << c.name << ": " << packet.error().message;
  }
}

// The accepting side of the limits tested above. Positions run from -32768 to 65535, the signed
// and the unsigned reading of 16 bits together; the last time is one millisecond below 100 hours;
// and an end equal to the start is allowed.
TEST(XsubHpp, EncodeTakesTheEdgesOfWhatTheHeaderHolds) {
  const struct {
    const char* name;
    Geometry geometry;
    Interval interval;
  } cases[] = {
      {"left -32768", {-32768, 0, 4, 2}, {0, 1}},
      {"top 65535", {0, 65535, 4, 2}, {0, 1}},
      {"99:59:59.999 for both", {0, 0, 4, 2}, {kMaxTimeMs, kMaxTimeMs}},
      {"4 x 4 pixels in exactly 8 bytes", {0, 0, 4, 4}, {0, 0}},
      {"65535 pixels wide, no lines", {0, 0, 65535, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    // Exactly the packed pixels of the geometry: 4 bytes for 4 x 2, 8 for 4 x 4, none for 0 lines.
    const Bytes pixels(static_cast<std::size_t>(c.geometry.width * c.geometry.height / 2), 0x11);
    const Result<Packet> packet = Encode(pixels, c.geometry, kColors, c.interval);
    EXPECT_TRUE(packet.ok()) << c.name << ": " << (packet.ok() ? "" : packet.error().message);
  }
}

TEST(XsubHpp, EncodeReportsMemoryRunningOut) {
  // A source whose first two functions return null, so that the encoder's request for a block
  // fails however much memory the machine has.
  static const frame::BlockSource kNoMemory = {[](std::size_t) -> void* { return nullptr; },
                                               [](void*, std::size_t) -> void* { return nullptr; },
                                               [](void*) {}};
  frame::SetBlockSourceForTesting(&kNoMemory);
  const Result<Packet> packet = Encode(FromHex("11 23 00 00"), {0, 0, 4, 2}, kColors, {0, 1});
  // Put back before the first assertion: ASSERT_FALSE returns from the test when it fails, and
  // later tests in this process would then run without memory.
  frame::SetBlockSourceForTesting(nullptr);
  ASSERT_FALSE(packet.ok());
  EXPECT_EQ(packet.error().code, Errc::kOutOfMemory);
}

TEST(XsubHpp, PacketGivesItsBlockBackExactlyOnce) {
  const Bytes pixels = FromHex("11 23 00 00");
  // The checks below are relative to this count, so blocks that were live before the test do not
  // disturb them.
  const std::size_t before = frame::HeapLiveBlockCount();
  {
    Result<Packet> made = Encode(pixels, {0, 0, 4, 2}, kColors, {0, 1});
    ASSERT_TRUE(made.ok());
    // Calling value() on the moved result moves the packet out. The block changes hands and is not
    // copied, hence one live block and not two.
    Packet first = std::move(made).value();
    EXPECT_EQ(frame::HeapLiveBlockCount(), before + 1);
    const uint8_t* const bytes = first.data();

    Packet second = std::move(first);
    // Moving from a packet leaves it empty with size 0, so its destructor has nothing to free. The
    // tests read it after the move on purpose, to hold the class to that.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(first.size(), 0u);
    // The same address as before the move: the bytes stayed where they were.
    EXPECT_EQ(second.data(), bytes);
    EXPECT_EQ(second.size(), 56u);
    EXPECT_EQ(frame::HeapLiveBlockCount(), before + 1);

    // Assigning over a packet releases the one it held.
    Packet third = std::move(Encode(pixels, {0, 0, 4, 2}, kColors, {0, 1})).value();
    EXPECT_EQ(frame::HeapLiveBlockCount(), before + 2);
    // The count falls from two to one here: the block third held is freed and the one from second
    // is taken over, at its old address.
    third = std::move(second);
    EXPECT_EQ(frame::HeapLiveBlockCount(), before + 1);
    EXPECT_EQ(third.data(), bytes);
    EXPECT_EQ(third.bytes().size(), 56u);

    // release() gives up ownership without freeing, so the count stays. Until Adopt takes the
    // pointer, nothing would free the block.
    uint8_t* const released = third.release();
    EXPECT_TRUE(third.empty());
    EXPECT_EQ(frame::HeapLiveBlockCount(), before + 1);
    // A bare pointer carries no length, so the caller must give the size again.
    Packet adopted = Packet::Adopt(released, 56);
    EXPECT_EQ(adopted.data(), bytes);
  }
  // The inner scope has ended and the destructors have run. A block leaked, or one freed twice and
  // counted so, would leave the count off its starting value.
  EXPECT_EQ(frame::HeapLiveBlockCount(), before);
}

TEST(XsubHpp, ParseHeaderReadsEveryFieldOfTheWorkedExample) {
  const Bytes packet = WorkedExample();
  const Result<Header> header = ParseHeader(packet);
  ASSERT_TRUE(header.ok()) << header.error().message;
  EXPECT_EQ(header->TimestampText(), "[01:02:03.004-01:02:05.500]");
  // The interval is optional because a timestamp that cannot be read as times still leaves a
  // header.
  ASSERT_TRUE(header->interval.has_value());
  EXPECT_EQ(header->interval->startMs, 3723004u);
  EXPECT_EQ(header->interval->endMs, 3725500u);
  EXPECT_EQ(header->width, 4);
  EXPECT_EQ(header->height, 2);
  EXPECT_EQ(header->left, 10);
  EXPECT_EQ(header->top, 20);
  // Inclusive edges: 10 + 4 - 1 = 13 and 20 + 2 - 1 = 21.
  EXPECT_EQ(header->right, 13);
  EXPECT_EQ(header->bottom, 21);
  // Counted from the end of the header, so the bottom field starts at byte 53 + 2 = 55.
  EXPECT_EQ(header->bottomFieldOffset, 2);
  // Entry 0 is not among the three colours given to Encode; those fill entries 1 to 3.
  EXPECT_EQ(header->palette[0], (Color{0x00, 0x00, 0xFF}));
  EXPECT_EQ(header->palette[3], (Color{0x77, 0x88, 0x99}));
  EXPECT_EQ(header->packetSize, 56u);
  // The field sizes follow from the offset and the packet's length: 2 bytes before the offset, and
  // 56 - 53 - 2 = 1 after it.
  EXPECT_EQ(header->topFieldSize, 2u);
  EXPECT_EQ(header->bottomFieldSize, 1u);
  EXPECT_TRUE(header->WellFormed()) << Codes(header->problems);
}

TEST(XsubHpp, ParseHeaderReadsTimesBackWhereTheTextIsWellFormed) {
  const struct {
    // Each text has 27 characters, as the copy below needs. At 100 hours the extra digit fills the
    // last place, so the closing bracket is lost and the text no longer counts as well formed.
    const char* text;
    bool wellFormed;
    // Hours may run past 23, up to 99: 24:00:00.000 is 86400000 ms. Malformed texts leave this
    // empty, and it is not compared for them.
    Interval interval;
  } cases[] = {
      {"[00:00:00.000-00:00:00.000]", true, {0, 0}},
      {"[23:59:59.999-24:00:00.000]", true, {86399999, 86400000}},
      {"[99:59:59.999-99:59:59.999]", true, {359999999, 359999999}},
      {"[99:59:59.000-100:00:00.000", false, {}},  // what the encoder writes at 100 hours
      {"[00:60:00.000-00:00:00.000]", false, {}},  // minutes run to 59
      {"[00:00:60.000-00:00:00.000]", false, {}},
      {"[00:00:00.000-00:00:00.00x]", false, {}},
      {"(00:00:00.000-00:00:00.000)", false, {}},
      {"[00:00:00.000+00:00:00.000]", false, {}},
      {"[00-00:00.000-00:00:00.000]", false, {}},
      {"[00:00:00,000-00:00:00.000]", false, {}},
      {"[ 0:00:00.000-00:00:00.000]", false, {}},
  };
  for (const auto& c : cases) {
    Bytes packet = WorkedExample();
    // Overwrites just the timestamp at the start of the packet. The terminator is not copied; it
    // would overwrite the low byte of the width.
    std::memcpy(packet.data(), c.text, kTimestampSize);
    const Result<Header> header = ParseHeader(packet);
    // A bad timestamp is a problem in the list and not a failure, since the fields can still be
    // found without it.
    ASSERT_TRUE(header.ok()) << c.text;
    EXPECT_EQ(header->interval.has_value(), c.wellFormed) << c.text;
    if (c.wellFormed && header->interval) {
      EXPECT_EQ(*header->interval, c.interval) << c.text;
    }
    // Looks at the first problem only, which also requires the timestamp to be reported ahead of
    // whatever else is listed.
    const bool reported =
        !header->problems.empty() && header->problems[0].code == Errc::kMalformedTimestamp;
    EXPECT_EQ(reported, !c.wellFormed) << c.text;
  }
}

TEST(XsubHpp, ParseHeaderRefusesPacketsWhoseFieldsCannotBeLocated) {
  Bytes bottomFieldPastTheEnd = WorkedExample();
  // The low byte of the bottom field's offset, which then points one byte past the end of the
  // packet.
  bottomFieldPastTheEnd[39] = 4;  // 3 bytes of fields follow the header
  // Parsing fails outright when the header is incomplete or the offset exceeds the bytes behind
  // it. Prefix(54) has 1 byte for an offset of 2. Prefix(55) has 2, so the offset is just in
  // range, and the next test expects that packet to parse with a missing line.
  const struct {
    const char* name;
    Bytes packet;
    Errc code;
  } cases[] = {
      {"no bytes", {}, Errc::kTruncatedHeader},
      {"52 bytes", Prefix(52), Errc::kTruncatedHeader},
      {"the header alone, bottomFieldOffset 2", Prefix(53), Errc::kBottomFieldOutOfRange},
      {"cut inside the top field", Prefix(54), Errc::kBottomFieldOutOfRange},
      {"bottomFieldOffset past the end", bottomFieldPastTheEnd, Errc::kBottomFieldOutOfRange},
  };
  for (const auto& c : cases) {
    const Result<Header> header = ParseHeader(c.packet);
    ASSERT_FALSE(header.ok()) << c.name;
    EXPECT_EQ(header.error().code, c.code) << c.name << ": " << header.error().message;
    EXPECT_FALSE(header.error().message.empty());
  }
}

TEST(XsubHpp, ParseHeaderListsProblemsThatLeaveDrawingSafe) {
  // Overwrites bytes of the example in place. Offset 14 is the end time's hours, behind the
  // bracket, twelve characters of start time and the dash; "00" there makes the end 00:02:05.500,
  // before the start.
  const auto patched = [](std::size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes packet = WorkedExample();
    std::copy(bytes.begin(), bytes.end(), packet.begin() + static_cast<std::ptrdiff_t>(at));
    return packet;
  };
  Bytes trailing = WorkedExample();
  trailing.push_back(0x00);
  // Words are read in groups of two bits: leading zero groups choose the run's width, then come
  // run and index. 12 is 00 0100 10, four pixels of index 2. D6 is 11 01 01 10, three of 1 and one
  // of 2, which leaves a line of 8 short. In 00 4B 10 four zero groups lead a 10-bit run,
  // 0100101100 = 300, then index 01 and a pad nibble. Fourteen zero bits and an index fill the
  // rest of the line.
  const struct {
    const char* name;
    Bytes packet;
    // One entry per problem, repeats included: when both fields end early, kMissingLines stands
    // here twice, once for each field.
    std::vector<Errc> problems;
  } cases[] = {
      {"well formed", WorkedExample(), {}},
      {"end before start", patched(14, {'0', '0'}), {Errc::kEndBeforeStart}},
      {"malformed timestamp", patched(0, {'x'}), {Errc::kMalformedTimestamp}},
      {"right 14", patched(35, {14, 0}), {Errc::kRightMismatch}},
      {"bottom 20", patched(37, {20, 0}), {Errc::kBottomMismatch}},
      {"right and bottom",
       patched(35, {0, 0, 0, 0}),
       {Errc::kRightMismatch, Errc::kBottomMismatch}},
      {"cut after the top field", Prefix(55), {Errc::kMissingLines}},
      {"a byte behind the bottom field", trailing, {Errc::kTrailingBytes}},
      {"the top field's data end between two words of its line",
       WithFields(8, 2, "D6", "13"),
       {Errc::kMissingLines, Errc::kMissingLines}},
      {"one line of two in the top field", WithFields(4, 4, "12", "12 12"), {Errc::kMissingLines}},
      {"the bottom field into the top",
       WithFields(4, 2, "96 70 10", ""),
       {Errc::kTrailingBytes, Errc::kMissingLines}},
      {"bytes for lines of width 0", WithFields(0, 2, "12", ""), {Errc::kTrailingBytes}},
      {"bytes for a subtitle of one line", WithFields(4, 1, "", "12"), {Errc::kTrailingBytes}},
      // Words of 4, 5 and 6 zero groups, which the decoder reads though no encoder writes them.
      {"a 10-bit run of 300", WithFields(300, 2, "00 4B 10", "00 4B 20"), {}},
      {"the line-fill code", WithFields(300, 2, "00 01", "00 02"), {}},
      // 00: four zero groups, and the word's next groups would lie behind the field.
      {"top field ends inside a word", WithFields(4, 2, "00", "10"), {Errc::kCodeWordCut}},
      // 01: a 64-to-255 word whose run and index groups are missing.
      {"bottom field ends inside a word", WithFields(4, 2, "96 70", "01"), {Errc::kCodeWordCut}},
      // D1 60 codes 3 of index 1 and 5 of index 2; cut after D1 the second word lacks 2 groups.
      {"cut inside a line's last word", WithFields(8, 2, "D1 60", "D1"), {Errc::kCodeWordCut}},
      // D0: 3 pixels of a line of 8, then the pad nibble, read as the start of a word.
      {"cut after a pad nibble inside a line",
       WithFields(8, 2, "D1 60", "D0"),
       {Errc::kCodeWordCut}},
      {"a line-fill code cut in half", WithFields(300, 2, "00 01", "00"), {Errc::kCodeWordCut}},
  };
  for (const auto& c : cases) {
    const Result<Header> header = ParseHeader(c.packet);
    ASSERT_TRUE(header.ok()) << c.name << ": " << header.error().message;
    std::vector<Errc> problems;
    // Gathers the codes in the order reported, so the comparison below checks order and number as
    // well as kind.
    for (const Error& problem : header->problems) {
      problems.push_back(problem.code);
      EXPECT_FALSE(problem.message.empty()) << c.name;
    }
    EXPECT_EQ(problems, c.problems) << c.name << ": " << Codes(header->problems);
  }
}

// Any cut of a packet loses part of its last line, so no cut reads as a complete packet; and the
// reader never touches the byte behind the cut.
TEST(XsubHpp, ParseHeaderReportsEveryTruncationAndReadsOnlyWhatItIsGiven) {
  Bytes pixels(40 * 6 / 2);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 % 256);
  // Keeps the low two bits of each nibble: 0xFF would become 0x33, two pixels of index 3.
  for (uint8_t& byte : pixels) byte &= 0x33;  // palette indices 0 to 3
  // 40 bytes are 80 pixels, the last two of the eight lines. With the 120 bytes before them they
  // make the 160 that 40 x 8 needs.
  pixels.insert(pixels.end(), 40, 0x22);      // long runs too
  const Result<Packet> packet = Encode(pixels, {0, 0, 40, 8}, kColors, {0, 1000});
  ASSERT_TRUE(packet.ok());
  const std::span<const uint8_t> whole = packet->bytes();
  // Both ends are included: the empty packet, and the whole one, which is the only size that may
  // read as well formed.
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    // A new buffer of exactly this size for each cut puts the guard page directly behind the last
    // byte, so reading one byte further faults and ends the test.
    test::GuardedBuffer cut(size);
    std::memcpy(cut.data(), whole.data(), size);
    const Result<Header> header = ParseHeader({cut.data(), size});
    // ok() has to come first, because using -> on a failed result stops the process.
    const bool clean = header.ok() && header->WellFormed();
    EXPECT_EQ(clean, size == whole.size()) << "cut to " << size << " of " << whole.size();
  }
}

TEST(XsubHpp, ParseHeaderSurvivesArbitraryBytes) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(20261222);
  for (int round = 0; round < 2000; ++round) {
    // From 53 to 116 bytes. The header is complete in each round, so parsing gets beyond the
    // length check and on to the fields.
    const std::size_t size = kHeaderSize + random() % 64;
    test::GuardedBuffer bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes.data()[i] = static_cast<uint8_t>(random());
    bytes.data()[27] = static_cast<uint8_t>(random() % 64);  // widths that fields can fill
    bytes.data()[28] = 0;
    // Offsets from 0 to 69 against at most 63 field bytes give both packets that are refused and
    // packets whose lines are walked. A fully random 16-bit offset would nearly always be refused
    // at once.
    bytes.data()[39] = static_cast<uint8_t>(random() % 70);
    bytes.data()[40] = 0;
    const Result<Header> header = ParseHeader({bytes.data(), size});
    // Random bytes have no expected outcome. What is tested is that the reader returns without
    // touching the guard page, and that a refusal says why.
    if (!header.ok()) {
      EXPECT_FALSE(header.error().message.empty());
    }
  }
}

TEST(XsubHpp, DrawFillsTheRecordFromTheHeader) {
  const Bytes packet = WorkedExample();
  Bytes bitmap(4, 0xEE);
  // This form of Draw reads the header from the packet itself; the one used further down takes a
  // header parsed before. The value returned is the background index.
  const Result<int32_t> background = Draw(packet, {bitmap, 4, 2}, {0, 0});
  ASSERT_TRUE(background.ok()) << background.error().message;
  EXPECT_EQ(*background, 0);
  EXPECT_EQ(ToHex(bitmap), "11 23 00 00");

  // Placed at column 2, row 1 of an 8 x 4 bitmap: rows of 4 bytes, nothing else touched.
  Bytes larger(16, 0xEE);
  const Result<Header> header = ParseHeader(packet);
  ASSERT_TRUE(header.ok());
  // Row 1 starts at byte 4 and column 2 lies one byte further, so the first line lands in bytes 5
  // and 6 and the second, a row of 4 bytes later, in 9 and 10.
  ASSERT_TRUE(Draw(*header, packet, {larger, 8, 4}, {2, 1}).ok());
  EXPECT_EQ(ToHex(larger), "EE EE EE EE EE 11 23 EE EE 00 00 EE EE EE EE EE");
}

TEST(XsubHpp, DrawPassesTheDisplayFlags) {
  // Indices 0 1 2 3 0 in the top line, five pixels of index 0 in the bottom line.
  const Bytes packet = WithFields(5, 2, "45 67 40", "14");
  // A hidden index is drawn as 0. The lowest hidden index is returned as the background and takes
  // the place of index 0 where that is shown. With index 1 hidden, 0 1 2 3 0 becomes 1 0 2 3 1, so
  // the row is 10 23 10. With nothing hidden, or index 0 itself hidden, the background is 0 and
  // pixels of index 0 stay 0.
  const struct {
    Shown shown;
    int32_t background;
    const char* rows;
  } cases[] = {
      {{true, true, true, true}, 0, "01 23 00 00 00 00"},
      {{false, true, true, true}, 0, "01 23 00 00 00 00"},
      {{true, false, true, true}, 1, "10 23 10 11 11 10"},
      {{true, true, false, true}, 2, "21 03 20 22 22 20"},
      {{true, true, true, false}, 3, "31 20 30 33 33 30"},
      {{true, false, false, false}, 1, "10 00 10 11 11 10"},
      {{false, true, false, true}, 0, "01 03 00 00 00 00"},
      {{false, false, false, false}, 0, "00 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    // Rows are 3 bytes for 6 columns, one more than the subtitle has. The sixth nibble comes out
    // as 0 and not E: the last byte of an odd width is written whole.
    Bytes bitmap(6, 0xEE);
    const Result<int32_t> background = Draw(packet, {bitmap, 6, 2}, {0, 0}, c.shown);
    ASSERT_TRUE(background.ok()) << c.rows;
    EXPECT_EQ(*background, c.background) << c.rows;
    EXPECT_EQ(ToHex(bitmap), c.rows);
  }
}

TEST(XsubHpp, DrawRefusesBitmapsAndBytesThatDoNotFit) {
  const Bytes packet = WorkedExample();
  const Result<Header> header = ParseHeader(packet);
  ASSERT_TRUE(header.ok());
  Bytes otherHeight = packet;
  // The low byte of the height, now 3, while the header parsed earlier says 2.
  otherHeight[29] = 3;
  Bytes longer = packet;
  // One byte more than the packetSize of 56 recorded in the header, which is enough for a
  // mismatch.
  longer.push_back(0x00);
  Bytes bitmap(4, 0xEE);
  const struct {
    const char* name;
    // The calls run while the table is being built, before the loop, and share one bitmap. Its
    // single check after the loop therefore covers the six refusals together.
    Result<int32_t> result;
    Errc code;
  } cases[] = {
      {"4 x 2 pixels in 3 bytes", Draw(*header, packet, {{bitmap.data(), 3}, 4, 2}, {}),
       Errc::kBadBitmap},
      {"negative bitmap width", Draw(*header, packet, {bitmap, -4, 2}, {}), Errc::kBadBitmap},
      {"negative bitmap height", Draw(*header, packet, {bitmap, 4, -2}, {}), Errc::kBadBitmap},
      {"header of other bytes", Draw(*header, otherHeight, {bitmap, 4, 2}, {}),
       Errc::kHeaderMismatch},
      {"header of fewer bytes", Draw(*header, longer, {bitmap, 4, 2}, {}), Errc::kHeaderMismatch},
      {"bytes that hold no header", Draw(Prefix(40), {bitmap, 4, 2}, {}), Errc::kTruncatedHeader},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.name;
    EXPECT_EQ(c.result.error().code, c.code) << c.name << ": " << c.result.error().message;
  }
  EXPECT_EQ(ToHex(bitmap), "EE EE EE EE");
}

TEST(XsubHpp, DrawWritesNothingOutsideAnExactBitmap) {
  const Bytes packet = WorkedExample();
  // The guard page lies behind the bitmap in one round and before it in the other, so a write past
  // either end faults.
  for (const auto guard :
       {test::GuardedBuffer::Guard::kAfter, test::GuardedBuffer::Guard::kBefore}) {
    test::GuardedBuffer bitmap(4, guard);
    bitmap.Fill(0xEE);
    ASSERT_TRUE(Draw(packet, {{bitmap.data(), 4}, 4, 2}, {0, 0}).ok());
    EXPECT_EQ(ToHex(bitmap.data(), 4), "11 23 00 00");
    // Placed half outside: rows 1 and 2 of the subtitle would land below the bitmap.
    bitmap.Fill(0xEE);
    ASSERT_TRUE(Draw(packet, {{bitmap.data(), 4}, 4, 2}, {0, 1}).ok());
    // The subtitle's first line lands in the bitmap's second row; its second line has no row left
    // and is clipped.
    EXPECT_EQ(ToHex(bitmap.data(), 4), "EE EE 11 23");
    // As far off as placements go: nothing is drawn, and Draw does not refuse.
    bitmap.Fill(0xEE);
    // At these extremes a sum such as column + width, INT32_MAX + 4, does not fit 32 bits.
    // Clipping has to cope with that and still count the call as a success.
    ASSERT_TRUE(Draw(packet, {{bitmap.data(), 4}, 4, 2}, {INT32_MAX, INT32_MIN}).ok());
    ASSERT_TRUE(Draw(packet, {{bitmap.data(), 4}, 4, 2}, {INT32_MIN, INT32_MAX}).ok());
    EXPECT_EQ(ToHex(bitmap.data(), 4), "EE EE EE EE");
  }
}

TEST(XsubHpp, EncodeThenDrawGivesBackEveryPixel) {
  constexpr int32_t kWidth = 10;
  constexpr int32_t kHeight = 6;
  Bytes pixels(kWidth * kHeight);
  // Indices 0 to 3 in an uneven pattern that starts 0 0 0 1 2 3 1 3, so that short runs and single
  // pixels both occur.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * i / 7 % 4);
  const Bytes packed = test::Pack(pixels);
  // The position 100, 200 is only stored in the header. Draw places the subtitle where its caller
  // says, here at 0, 0.
  Result<Packet> packet = Encode(packed, {100, 200, kWidth, kHeight}, kColors, {0, 1});
  ASSERT_TRUE(packet.ok());
  // E is not an index a subtitle can hold, so a byte that was never written would show in the
  // comparison.
  Bytes bitmap(packed.size(), 0xEE);
  ASSERT_TRUE(Draw(*packet, {bitmap, kWidth, kHeight}, {0, 0}).ok());
  EXPECT_EQ(ToHex(bitmap), ToHex(packed));
}

// Each field that decides what GetSubBitmap reads or draws, changed in the Header after it was
// read: Draw must neither trust it (the packet ends at a guard page, so reading on past the
// fields faults) nor draw, and leaves the bitmap as it was.
TEST(XsubHpp, DrawRefusesAHeaderChangedAfterParsingAndReadsOnlyThePacket) {
  const Bytes whole = WorkedExample();
  test::GuardedBuffer packet(whole.size());
  // The packet is copied to lie against the guard page; the header is parsed from that copy, and
  // the same bytes are given to Draw.
  packet.CopyFrom(whole.data());
  const std::span<const uint8_t> bytes{packet.data(), packet.size()};
  const Result<Header> parsed = ParseHeader(bytes);
  ASSERT_TRUE(parsed.ok());
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*edit)(Header&);
  } cases[] = {
      {"bottomFieldOffset 65535", [](Header& h) { h.bottomFieldOffset = 0xFFFF; }},
      {"bottomFieldOffset 65535 in raw too",
       [](Header& h) {
         h.bottomFieldOffset = 0xFFFF;
         // With the header's own copy of the bytes changed to agree with its field, only a
         // comparison with the packet itself can reveal the edit.
         h.raw[39] = h.raw[40] = 0xFF;
       }},
      {"width 65535", [](Header& h) { h.width = 0xFFFF; }},
      {"height 64", [](Header& h) { h.height = 64; }},
      {"topFieldSize 65535", [](Header& h) { h.topFieldSize = 0xFFFF; }},
      {"bottomFieldSize 9", [](Header& h) { h.bottomFieldSize = 9; }},
      {"packetSize 4096", [](Header& h) { h.packetSize = 4096; }},
  };
  for (const auto& c : cases) {
    // A copy for each case, so that one edit does not carry over into the next.
    Header header = *parsed;
    c.edit(header);
    Bytes bitmap(4, 0xEE);
    const Result<int32_t> drawn = Draw(header, bytes, {bitmap, 4, 2}, {0, 0});
    ASSERT_FALSE(drawn.ok()) << c.name;
    EXPECT_EQ(drawn.error().code, Errc::kHeaderMismatch) << c.name;
    EXPECT_EQ(ToHex(bitmap), "EE EE EE EE") << c.name;
  }
  // The header as read still draws.
  Bytes bitmap(4, 0xEE);
  // Shows that the refusals above came from the edits and not from the packet or the bitmap.
  ASSERT_TRUE(Draw(*parsed, bytes, {bitmap, 4, 2}, {0, 0}).ok());
  EXPECT_EQ(ToHex(bitmap), "11 23 00 00");
}

// Mostly a check at compile time: std::array normally wants one more pair of braces, as kColors
// above has, and this call compiles only if Encode accepts the colours without it.
TEST(XsubHpp, EncodeTakesColorsWrittenAsThreeBracedTriples) {
  Result<Packet> packet =
      Encode(FromHex("11 23 00 00"), {10, 20, 4, 2},
             {{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}}, {3723004, 3725500});
  ASSERT_TRUE(packet.ok()) << packet.error().message;
  EXPECT_EQ(ToHex(packet->data(), packet->size()), ToHex(WorkedExample()));
}

TEST(XsubHpp, EncodeFromOneIndexAByteGivesThePackedFormsPacket) {
  // 1 1 2 3 / 0 0 0 0, back to back, then in rows of 7 whose last 3 bytes hold what no index
  // may (and must not be read), the last row cut after its 4 pixels.
  const Bytes backToBack = FromHex("01 01 02 03 00 00 00 00");
  // The second row starts at byte 7 and needs only its 4 pixels, so 7 + 4 = 11 bytes are enough
  // and the gap after it may be absent.
  const Bytes strided = FromHex("01 01 02 03 FF 09 77 00 00 00 00");
  const struct {
    const char* name;
    // The second member is the distance between row starts in bytes. Left out, it means that rows
    // follow one another at the width.
    Indices indices;
  } cases[] = {
      {"rows back to back", {backToBack}},
      {"rows back to back, stride given", {backToBack, 4}},
      {"rows 7 bytes apart", {strided, 7}},
  };
  for (const auto& c : cases) {
    Result<Packet> packet = Encode(c.indices, {10, 20, 4, 2}, kColors, {3723004, 3725500});
    ASSERT_TRUE(packet.ok()) << c.name << ": " << packet.error().message;
    EXPECT_EQ(ToHex(packet->data(), packet->size()), ToHex(WorkedExample())) << c.name;
  }
}

TEST(XsubHpp, PadToEvenHeightAddsOneTransparentRowToAnOddHeightOnly) {
  const struct {
    const char* name;
    Bytes rows;
    std::size_t rowBytes;
    std::size_t height;
    Bytes padded;
    std::size_t paddedHeight;
  } cases[] = {
      {"one row of three", {1, 2, 3}, 3, 1, {1, 2, 3, 0, 0, 0}, 2},
      {"two rows stay two", {1, 2, 3, 4}, 2, 2, {1, 2, 3, 4}, 2},
      {"three RGBA pixels", Bytes(12, 9), 4, 3,
       [] {
         Bytes b(12, 9);
         b.resize(16, 0);
         return b;
       }(),
       4},
      {"no rows", {}, 5, 0, {}, 0},
  };
  for (const auto& c : cases) {
    Bytes rows = c.rows;
    EXPECT_EQ(PadToEvenHeight(rows, c.rowBytes, c.height), c.paddedHeight) << c.name;
    EXPECT_EQ(rows, c.padded) << c.name;
  }
}

TEST(XsubHpp, EncodeTellsPackedPixelsFromOneIndexAByte) {
  // Packed pixels take width * height / 2 bytes, and for an odd count rounding down or up is
  // accepted: 4 or 5 for 9 pixels. A length of one byte per pixel is refused with a message that
  // names xsub::Indices, the type to use for that layout.
  const struct {
    const char* name;
    std::size_t bytes;
    Geometry geometry;
    // Empty where the length is accepted.
    std::optional<Errc> code;
    const char* says;
  } cases[] = {
      {"4 x 2 packed in 4 bytes", 4, {0, 0, 4, 2}, std::nullopt, ""},
      {"4 x 2 one index a byte", 8, {0, 0, 4, 2}, Errc::kPixelsTooLong, "xsub::Indices"},
      {"4 x 2 in 5 bytes", 5, {0, 0, 4, 2}, Errc::kPixelsTooLong, "take 4 bytes, 5 given"},
      {"4 x 2 in 3 bytes", 3, {0, 0, 4, 2}, Errc::kPixelsTooShort, "need 4 bytes"},
      // 9 pixels: 4 bytes, or 5 with the last pixel alone in a high nibble.
      {"3 x 3 in 4 bytes", 4, {0, 0, 3, 3}, std::nullopt, ""},
      {"3 x 3 in 5 bytes", 5, {0, 0, 3, 3}, std::nullopt, ""},
      {"3 x 3 one index a byte", 9, {0, 0, 3, 3}, Errc::kPixelsTooLong, "xsub::Indices"},
      // One pixel in one byte fits both layouts, so nothing tells them apart.
      {"1 x 1 in 1 byte", 1, {0, 0, 1, 1}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Zeros are valid indices in either layout, so the length alone decides the outcome.
    const Bytes pixels(c.bytes, 0x00);
    const Result<Packet> packet = Encode(pixels, c.geometry, kColors, {0, 1});
    if (!c.code) {
      EXPECT_TRUE(packet.ok()) << c.name << ": " << (packet.ok() ? "" : packet.error().message);
      continue;
    }
    ASSERT_FALSE(packet.ok()) << c.name;
    EXPECT_EQ(packet.error().code, *c.code) << c.name;
    EXPECT_NE(packet.error().message.find(c.says), std::string::npos)
        << c.name << ": " << packet.error().message;
  }
}

TEST(XsubHpp, EncodeRefusesIndicesThatDoNotDescribeTheGeometry) {
  const Bytes eight = FromHex("01 01 02 03 00 00 00 00");
  // Byte 5 holds the 4. With rows of 4 bytes that is pixel 1 of row 1, both counted from 0, as the
  // message has to say.
  const Bytes four = FromHex("01 01 02 03 00 04 00 00");
  const struct {
    const char* name;
    // Rows 5 bytes apart need 5 + 4 = 9 bytes, since the last row ends with its pixels. The 8
    // given would have been enough without a stride.
    Indices indices;
    Errc code;
    const char* says;
  } cases[] = {
      {"rows closer than the width", {eight, 3}, Errc::kStrideTooSmall, "3 bytes apart"},
      {"7 bytes for 8 pixels", {{eight.data(), 7}}, Errc::kPixelsTooShort, "need 8 bytes, 7"},
      {"rows 5 apart need 9 bytes", {eight, 5}, Errc::kPixelsTooShort, "need 9 bytes"},
      {"index 4", {four}, Errc::kIndexOutOfRange, "pixel 1 of row 1 holds 4"},
  };
  for (const auto& c : cases) {
    const Result<Packet> packet = Encode(c.indices, {0, 0, 4, 2}, kColors, {0, 1});
    ASSERT_FALSE(packet.ok()) << c.name;
    EXPECT_EQ(packet.error().code, c.code) << c.name;
    EXPECT_NE(packet.error().message.find(c.says), std::string::npos)
        << c.name << ": " << packet.error().message;
  }
}

TEST(XsubHpp, DecodeGivesAnImageOfTheSubtitlesOwnSize) {
  const Result<IndexImage> image = Decode(WorkedExample());
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->width, 4);
  EXPECT_EQ(image->height, 2);
  // One index a byte in rows of exactly the width, where Draw would have packed two into each
  // byte.
  EXPECT_EQ(ToHex(image->indices), "01 01 02 03 00 00 00 00");
  // Column first, then row: the last pixel of the top line.
  EXPECT_EQ(image->At(3, 0), 3);
  EXPECT_EQ(image->palette[0], (Color{0x00, 0x00, 0xFF}));
  EXPECT_EQ(image->palette[2], (Color{0x44, 0x55, 0x66}));
  EXPECT_EQ(image->backgroundIndex, 0);
  // Encoding the image gives the packet back.
  Result<Packet> again = Encode(image->View(), {10, 20, 4, 2}, kColors, {3723004, 3725500});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(ToHex(again->data(), again->size()), ToHex(WorkedExample()));
}

TEST(XsubHpp, DecodeDropsTheSpareNibbleOfAnOddWidthAndHonoursTheDisplayFlags) {
  // Indices 0 1 2 3 0 in the top line, five pixels of index 0 in the bottom line.
  const Bytes packet = WithFields(5, 2, "45 67 40", "14");
  // The substitution is the one Draw makes, with the hidden index as 0 and index 0 as the
  // background. Each row has five entries, because the sixth nibble of the packed form is not a
  // pixel.
  const struct {
    Shown shown;
    int32_t background;
    const char* indices;
  } cases[] = {
      {kAllShown, 0, "00 01 02 03 00 00 00 00 00 00"},
      {{true, false, true, true}, 1, "01 00 02 03 01 01 01 01 01 01"},
      {{true, true, true, false}, 3, "03 01 02 00 03 03 03 03 03 03"},
  };
  for (const auto& c : cases) {
    const Result<IndexImage> image = Decode(packet, c.shown);
    ASSERT_TRUE(image.ok()) << c.indices;
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->backgroundIndex, c.background) << c.indices;
    EXPECT_EQ(ToHex(image->indices), c.indices);
  }
}

TEST(XsubHpp, DecodeRefusesWhatItCannotLocateOrWasToldNotToAllocate) {
  // Two line-fill codes: 300 x 2 pixels from 4 bytes of fields.
  const Bytes wide = WithFields(300, 2, "00 01", "00 02");
  // The third argument is the largest number of pixels Decode may allocate. The limit is
  // inclusive: 300 * 2 = 600 passes with 600 and fails with 599. A packet's length says little
  // about this, as 4 field bytes describe the 600 pixels here.
  const Result<IndexImage> fits = Decode(wide, kAllShown, 600);
  ASSERT_TRUE(fits.ok()) << fits.error().message;
  EXPECT_EQ(fits->indices.size(), 600u);
  // The last pixel of the bottom line, which its line-fill code 00 02 set to index 2.
  EXPECT_EQ(fits->At(299, 1), 2);
  const Result<IndexImage> tooLarge = Decode(wide, kAllShown, 599);
  ASSERT_FALSE(tooLarge.ok());
  EXPECT_EQ(tooLarge.error().code, Errc::kImageTooLarge);
  const Result<IndexImage> cut = Decode(Prefix(54));
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().code, Errc::kBottomFieldOutOfRange);
}

TEST(XsubHpp, ResultGivesTheValueOrTheErrorAndPassesThemOn) {
  const Result<Header> good = ParseHeader(WorkedExample());
  // An empty span lacks even the header, which makes this the failed result for the checks below.
  const Result<Header> bad = ParseHeader({});
  EXPECT_TRUE(good.has_value());
  EXPECT_FALSE(bad.has_value());
  EXPECT_EQ(Result<int>(7).value_or(3), 7);
  EXPECT_EQ(Result<int>(Error{Errc::kBadBitmap, "x"}).value_or(3), 3);

  const auto width = [](const Header& header) { return int{header.width}; };
  EXPECT_EQ(good.transform(width).value_or(-1), 4);
  // The function is not called on a failed result; its error passes through unchanged into a
  // result of the new type.
  EXPECT_EQ(bad.transform(width).error().code, Errc::kTruncatedHeader);

  // Unlike with transform, the function returns a Result and may fail itself. The return type is
  // written out because the two returns have different types.
  const auto draw = [](const Header& header) -> Result<int32_t> {
    if (header.width > 4) return Error{Errc::kBadBitmap, "too wide"};
    return header.height;
  };
  EXPECT_EQ(good.and_then(draw).value_or(-1), 2);
  EXPECT_EQ(bad.and_then(draw).error().code, Errc::kTruncatedHeader);

  // Turns one kind of error into a value and hands the others back, so both outcomes of or_else
  // can be seen.
  const auto recover = [](const Error& error) -> Result<int> {
    if (error.code == Errc::kTruncatedHeader) return 0;
    return error;
  };
  EXPECT_EQ(Result<int>(Error{Errc::kTruncatedHeader, ""}).or_else(recover).value_or(-1), 0);
  EXPECT_EQ(Result<int>(Error{Errc::kBadBitmap, ""}).or_else(recover).error().code,
            Errc::kBadBitmap);
  // With a value present the recovery is not called, and 5 comes through.
  EXPECT_EQ(Result<int>(5).or_else(recover).value_or(-1), 5);

  // The rvalue forms move the value or the error on.
  Result<std::string> text = std::string(100, 'x');
  const Result<std::size_t> length =
      std::move(text).transform([](std::string&& moved) { return moved.size(); });
  EXPECT_EQ(length.value_or(0), 100u);
}

TEST(XsubHpp, ValueOfAFailedResultThrowsTheError) {
  const Result<Header> bad = ParseHeader({});
  try {
    (void)bad.value();
    // Reached only if value() did not throw; without it a missing exception would go unnoticed.
    FAIL() << "value() returned";
  } catch (const BadResultAccess& thrown) {
    // The exception carries the original error, and its text includes that error's message, so a
    // handler needs no access to the result.
    EXPECT_EQ(thrown.error().code, Errc::kTruncatedHeader);
    EXPECT_NE(std::string(thrown.what()).find("53-byte header"), std::string::npos);
  }
  // The same on a temporary, which takes the rvalue form of value(); the call above took the const
  // one.
  EXPECT_THROW((void)ParseHeader({}).value(), BadResultAccess);
}

using XsubHppDeathTest = ::testing::Test;

TEST(XsubHppDeathTest, UncheckedAccessToTheWrongSideStopsWithAMessage) {
  // This style runs the test program anew for each death check instead of continuing in a forked
  // copy, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The second argument is a regular expression matched against the error output, so the
  // parenthesis and the star are escaped. The message names the operator and the error the result
  // held.
  EXPECT_DEATH((void)ParseHeader({})->width, "operator-> of a failed result \\(truncated-header");
  EXPECT_DEATH((void)(*ParseHeader({})).height, "operator\\* of a failed result");
  // The opposite mistake: asking a successful result for its error stops the process too.
  EXPECT_DEATH((void)ParseHeader(WorkedExample()).error(), "error\\(\\) of a result that holds");
}

}  // namespace
}  // namespace xsub
