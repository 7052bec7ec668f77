// The C helper header: the layout it names is the library's, and from C it reads headers out of
// untrusted bytes as ParseHeader does, touching no byte outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "codec/format/packet_format.h"
#include "support/guard_page.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "xsub.hpp"
#include "xsub_packet.h"
#include "xsub_packet_h_from_c.h"

namespace xsub {
namespace {

using test::Bytes;
using test::FromHex;

// One place for the offsets: xsub.hpp takes them from xsub_packet.h, and both must be those the
// encoder writes.
static_assert(XSUB_HEADER_SIZE == codec::kHeaderSize);
static_assert(XSUB_TIMESTAMP_OFFSET == codec::kTimestampOffset);
static_assert(XSUB_TIMESTAMP_SIZE == codec::kTimestampLength);
static_assert(XSUB_WIDTH_OFFSET == codec::kWidthOffset);
static_assert(XSUB_HEIGHT_OFFSET == codec::kHeightOffset);
static_assert(XSUB_LEFT_OFFSET == codec::kLeftOffset);
static_assert(XSUB_TOP_OFFSET == codec::kTopOffset);
static_assert(XSUB_RIGHT_OFFSET == codec::kRightOffset);
static_assert(XSUB_BOTTOM_OFFSET == codec::kBottomOffset);
// The doubled word is meant: this is the position in the header of the field that itself holds an
// offset. The tests below patch that field at byte 39.
static_assert(XSUB_BOTTOM_FIELD_OFFSET_OFFSET == codec::kBottomFieldOffsetOffset);
static_assert(XSUB_PALETTE_OFFSET == codec::kPaletteOffset);
static_assert(XSUB_PALETTE_ENTRY_SIZE == codec::kPaletteEntrySize);
static_assert(XSUB_PALETTE_ENTRY_COUNT == codec::kPaletteEntryCount);

TEST(XsubPacketH, VersionMacrosAreTheProjectsVersion) {
  EXPECT_EQ(XSUB_VERSION_MAJOR, XSUB_PROJECT_VERSION_MAJOR);
  EXPECT_EQ(XSUB_VERSION_MINOR, XSUB_PROJECT_VERSION_MINOR);
  EXPECT_EQ(XSUB_VERSION_PATCH, XSUB_PROJECT_VERSION_PATCH);
  // Two decimal digits each for minor and patch, so 1.2.3 would give 10203. Versions compare in
  // order as plain integers while both stay below 100.
  EXPECT_EQ(XSUB_VERSION, XSUB_PROJECT_VERSION_MAJOR * 10000 + XSUB_PROJECT_VERSION_MINOR * 100 +
                              XSUB_PROJECT_VERSION_PATCH);
}

// A 53-byte header and 3 data bytes, 56 in all, with bottomFieldOffset 2: two bytes of top field,
// then one of bottom field.
Bytes WorkedExample() { return FromHex(test::worked::kPacketHex); }

// Cuts only for sizes up to 56; a larger one would lengthen the packet instead.
Bytes Prefix(std::size_t size) {
  Bytes whole = WorkedExample();
  whole.resize(size);
  return whole;
}

// Changes the field's low byte and leaves the 3 data bytes alone, so an offset up to 3 still lies
// within the data and 4 is the first that does not.
Bytes WithBottomFieldOffset(uint8_t offset) {
  Bytes packet = WorkedExample();
  packet[39] = offset;
  return packet;
}

// Each case from C, in a block that ends at a guard page, against what ParseHeader says.
TEST(XsubPacketH, FromCLocatesTheFieldsExactlyWhereParseHeaderDoes) {
  // The cases sit on both sides of each limit. 52 bytes is one short of a header; 53 and 54 leave
  // 0 and 1 data bytes where the offset asks for 2. Offset 3 of 3 is valid and makes the bottom
  // field empty, as offset 0 does the top field.
  const struct {
    const char* name;
    Bytes packet;
    int32_t status;
    // Empty where ParseHeader must succeed.
    std::optional<Errc> parseError;
  } cases[] = {
      {"no bytes", {}, XSUB_PACKET_TRUNCATED_HEADER, Errc::kTruncatedHeader},
      {"52 bytes", Prefix(52), XSUB_PACKET_TRUNCATED_HEADER, Errc::kTruncatedHeader},
      {"the header alone", Prefix(53), XSUB_PACKET_BOTTOM_FIELD_OUT_OF_RANGE,
       Errc::kBottomFieldOutOfRange},
      {"cut inside the top field", Prefix(54), XSUB_PACKET_BOTTOM_FIELD_OUT_OF_RANGE,
       Errc::kBottomFieldOutOfRange},
      {"bottomFieldOffset 4 of 3 bytes", WithBottomFieldOffset(4),
       XSUB_PACKET_BOTTOM_FIELD_OUT_OF_RANGE, Errc::kBottomFieldOutOfRange},
      {"bottomFieldOffset 3 of 3 bytes", WithBottomFieldOffset(3), XSUB_PACKET_OK, std::nullopt},
      {"bottomFieldOffset 0", WithBottomFieldOffset(0), XSUB_PACKET_OK, std::nullopt},
      {"the worked example", WorkedExample(), XSUB_PACKET_OK, std::nullopt},
  };
  for (const auto& c : cases) {
    // Sized to the packet exactly, so that reading even one byte too many hits the guard page.
    test::GuardedBuffer block(c.packet.size());
    if (!c.packet.empty()) block.CopyFrom(c.packet.data());
    // The empty packet goes in as a null pointer with size 0, so the size has to be checked before
    // any byte is read.
    const uint8_t* const bytes = c.packet.empty() ? nullptr : block.data();
    PacketHelperRun run;
    // Filling the whole struct covers padding too, which lets the memcmp calls below compare
    // entire members.
    std::memset(&run, 0xAB, sizeof run);
    RunPacketHelperFromC(bytes, c.packet.size(), &run);
    EXPECT_EQ(run.checkStatus, c.status) << c.name;
    EXPECT_EQ(run.readStatus, c.status) << c.name;
    EXPECT_EQ(run.prepareStatus, c.status) << c.name;

    const Result<Header> parsed = ParseHeader({bytes, c.packet.size()});
    EXPECT_EQ(parsed.ok(), !c.parseError) << c.name;
    // error() is read only if parsing did fail; a wrong success has already been reported by the
    // line above.
    if (c.parseError && !parsed.ok()) {
      EXPECT_EQ(parsed.error().code, *c.parseError) << c.name;
    }
    if (c.status != XSUB_PACKET_OK) {
      // Nothing written on failure.
      PacketHelperRun untouched;
      std::memset(&untouched, 0xAB, sizeof untouched);
      EXPECT_EQ(std::memcmp(&run.header, &untouched.header, sizeof run.header), 0) << c.name;
      EXPECT_EQ(std::memcmp(&run.info, &untouched.info, sizeof run.info), 0) << c.name;
      continue;
    }
    EXPECT_EQ(run.header.bottomFieldOffset, parsed->bottomFieldOffset) << c.name;
    EXPECT_EQ(run.header.topFieldSize, parsed->topFieldSize) << c.name;
    EXPECT_EQ(run.header.bottomFieldSize, parsed->bottomFieldSize) << c.name;
    // rleData points into the caller's packet, not at a copy. The starts and dataEnd below count
    // from it, not from the packet's first byte.
    EXPECT_EQ(run.info.rleData, bytes + 53) << c.name;
    EXPECT_EQ(run.info.topFieldStart, 0) << c.name;
    EXPECT_EQ(run.info.bottomFieldStart, c.packet[39]) << c.name;
    // Holds because each successful case keeps all 3 data bytes; a case with another length would
    // need its own value.
    EXPECT_EQ(run.info.dataEnd, 3) << c.name;
  }
}

TEST(XsubPacketH, FromCReadsEveryFieldOfTheWorkedExample) {
  const Bytes packet = WorkedExample();
  PacketHelperRun run;
  std::memset(&run, 0xAB, sizeof run);
  RunPacketHelperFromC(packet.data(), packet.size(), &run);
  // Stops here on failure, since the checks below would only compare the fill pattern.
  ASSERT_EQ(run.readStatus, XSUB_PACKET_OK);
  const XsubHeader& header = run.header;
  // The text fills all 27 characters of the array with no terminator, hence the explicit length.
  EXPECT_EQ(std::string(header.timestamp, sizeof header.timestamp), "[01:02:03.004-01:02:05.500]");
  EXPECT_EQ(header.width, 4);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.left, 10);
  EXPECT_EQ(header.top, 20);
  // Right and bottom are inclusive: 10 + 4 - 1 = 13 and 20 + 2 - 1 = 21.
  EXPECT_EQ(header.right, 13);
  EXPECT_EQ(header.bottom, 21);
  EXPECT_EQ(header.bottomFieldOffset, 2);
  EXPECT_EQ(test::ToHex(&header.palette[0][0], sizeof header.palette),
            "00 00 FF 11 22 33 44 55 66 77 88 99");
  EXPECT_EQ(header.packetSize, 56u);
  EXPECT_EQ(header.topFieldSize, 2u);
  EXPECT_EQ(header.bottomFieldSize, 1u);

  // Every member of the record set: what the host adds is only the target and the placement.
  const SubBitmapInfo& info = run.info;
  EXPECT_EQ(info.rleData, packet.data() + 53);
  EXPECT_EQ(info.topFieldStart, 0);
  EXPECT_EQ(info.bottomFieldStart, 2);
  EXPECT_EQ(info.dataEnd, 3);
  EXPECT_EQ(info.reserved, 0u);
  EXPECT_EQ(info.backgroundIndex, 0);
  EXPECT_EQ(test::ToHex(info.colorShown, 4), "01 01 01 01");
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 2);
  // Null and zeros here must have been written by xsub_prepare_draw(), because run started out as
  // 0xAB bytes.
  EXPECT_EQ(info.bitmap, nullptr);
  EXPECT_EQ(info.bitmapWidth, 0);
  EXPECT_EQ(info.bitmapHeight, 0);
  EXPECT_EQ(info.left, 0);
  EXPECT_EQ(info.top, 0);

  // Works on a copy, and packet must still be alive as rleData points into it. At two pixels a
  // byte, 4 by 2 pixels fill the 4 bytes; 0xEE matches no expected byte, so one left unwritten
  // would show.
  SubBitmapInfo draw = info;
  Bytes bitmap(4, 0xEE);
  draw.bitmap = bitmap.data();
  draw.bitmapWidth = 4;
  draw.bitmapHeight = 2;
  GetSubBitmap(&draw);
  EXPECT_EQ(test::ToHex(bitmap), "11 23 00 00");
}

}  // namespace
}  // namespace xsub
