/*
 * Encodes bitmaps through the C entry points and compares the packet with expected bytes: 27 of
 * timestamp, 14 of geometry, 12 of palette, then the coded lines from offset 53. The layout tests
 * go through Encode2, which keeps a packet with its reported size so that slices can be cut from
 * it as hex. Other tests call xsub_encode2 directly, to watch the size on refusal, to put the
 * input against an inaccessible page or to measure the heap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "frame/heap.h"
#include "support/counting_heap.h"
#include "support/guard_page.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "xsub.h"

namespace xsub {
namespace {

using test::Bytes;
using test::FromHex;
using test::PacketPtr;
using test::ReadLe16;
using test::ToHex;

struct Geometry {
  int32_t left, top, width, height;
};

// Holds a packet and the size reported for it. A refused bitmap leaves packet null, and the
// methods read through it unchecked, so a test has to rule that out first.
struct Encoded {
  PacketPtr packet;
  int32_t size;
  std::string Hex(std::size_t from, std::size_t count) const {
    return ToHex(packet.get() + from, count);
  }
  // The coded lines are what follows the 53 header bytes. A size below 53, such as the 0 of a
  // refused bitmap, would wrap to a huge count.
  std::string Fields() const { return Hex(53, static_cast<std::size_t>(size) - 53); }
  unsigned Field16(std::size_t offset) const { return ReadLe16(packet.get() + offset); }
};

const uint8_t* const kColors = test::worked::kColors;

Encoded Encode2(const Bytes& pixels, Geometry g, const uint8_t* colors = kColors,
                uint32_t startMs = 0, uint32_t endMs = 1000) {
  int32_t size = -7;
  uint8_t* packet =
      xsub_encode2(pixels.data(), g.left, g.top, g.width, g.height, colors, startMs, endMs, &size);
  return {PacketPtr(packet), size};
}

TEST(PacketEncoder, ProducesTheWorkedExampleByteForByte) {
  int32_t size = -7;
  const PacketPtr packet(test::worked::Encode(&size));
  ASSERT_NE(packet, nullptr);
  ASSERT_EQ(size, test::worked::kPacketSize);
  EXPECT_EQ(ToHex(packet.get(), 56), ToHex(FromHex(test::worked::kPacketHex)));
}

// A lone pixel is coded as one nibble, 4 plus its colour, so 0 1 2 3 becomes 45 67. The caller's
// colour fills the second palette entry; the other three are fixed. With left 1 and width 4, right
// is 1 + 4 - 1 = 4.
TEST(PacketEncoder, OneColourEntryPointFillsTheFixedPalette) {
  int32_t size = 0;
  const Bytes pixels = FromHex("01 23 32 10");
  const PacketPtr packet(xsub_encode(pixels.data(), 1, 2, 4, 2, 0x11, 0x22, 0x33, 0, 1000, &size));
  ASSERT_NE(packet, nullptr);
  ASSERT_EQ(size, 57);
  EXPECT_EQ(std::string(packet.get(), packet.get() + 27), "[00:00:00.000-00:00:01.000]");
  EXPECT_EQ(ToHex(packet.get() + 27, 30),
            "04 00 02 00 01 00 02 00 04 00 03 00 02 00 00 00 FF 11 22 33 00 00 00 FF 00 00 "
            "45 67 76 54");
}

TEST(PacketEncoder, CodesEvenLinesThenOddLines) {
  const uint8_t colors[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Encoded e = Encode2(FromHex("01 23 32 10 11 11 22 22"), {10, 20, 4, 4}, colors);
  ASSERT_EQ(e.size, 59);
  EXPECT_EQ(e.Hex(27, 26),
            "04 00 04 00 0A 00 14 00 0D 00 17 00 03 00 00 00 FF 01 02 03 04 05 06 07 08 09");
  EXPECT_EQ(e.Fields(), "45 67 11 76 54 12");
}

TEST(PacketEncoder, HandlesGeometryEdges) {
  // Pixel i is i % 2 + 1, so no two neighbours of a line are equal, also where a line starts on
  // an odd pixel.
  const Bytes alternating7x6(21, 0x12);
  // 65538 is 2 in 16 bits, and that is the step between lines as well as their width: byte 0 is
  // the first line, 1 2, and byte 1 the second, 3 0. A second line taken from pixel 65538 would be
  // two zeros, coded 80 instead of 74.
  Bytes wide(65538, 0x00);  // (65538 * 2) / 2 bytes, as the caller guarantees
  wide[0] = 0x12;
  wide[1] = 0x30;
  const struct {
    const char* name;
    Bytes pixels;
    Geometry geometry;
    int32_t size;
    const char* geometryHex;  // width, height, left, top, right, bottom, bottomFieldOffset
    const char* fields;
  } cases[] = {
      {"odd width: the second line starts in a low nibble",
       FromHex("12 31 23 12 31 23 10"),
       {100, 200, 5, 3},
       59,
       "05 00 03 00 64 00 C8 00 68 00 CA 00 03 00",
       "56 75 60 75 67 50"},
      {"one line codes nothing",
       FromHex("12 34"),
       {0, 0, 4, 1},
       53,
       "04 00 01 00 00 00 00 00 03 00 00 00 00 00",
       ""},
      {"an empty bitmap: right and bottom are -1",
       {},
       {0, 0, 0, 0},
       53,
       "00 00 00 00 00 00 00 00 FF FF FF FF 00 00",
       ""},
      {"width 0 with lines", {}, {0, 0, 0, 6}, 53, "00 00 06 00 00 00 00 00 FF FF 05 00 00 00", ""},
      {"right wraps at 16 bits",
       FromHex("11 22"),
       {65535, 0, 2, 2},
       55,
       "02 00 02 00 FF FF 00 00 00 00 01 00 01 00",
       "90 A0"},
      {"negative left and a top past 16 bits",
       FromHex("12"),
       {-5, 70000, 1, 2},
       55,
       "01 00 02 00 FB FF 70 11 FB FF 71 11 01 00",
       "50 60"},
      {"width past 16 bits codes lines of its low bits",
       wide,
       {0, 0, 65538, 2},
       55,
       "02 00 02 00 00 00 00 00 01 00 01 00 01 00",
       "56 74"},
      {"odd height leaves the last line uncoded",
       FromHex("11 23 00 00 33 33"),
       {0, 0, 4, 3},
       56,
       "04 00 03 00 00 00 00 00 03 00 02 00 02 00",
       "96 70 10"},
      {"7 x 6 alternating fills 77 bytes",
       alternating7x6,
       {0, 0, 7, 6},
       77,
       "07 00 06 00 00 00 00 00 06 00 05 00 0C 00",
       "56 56 56 50 56 56 56 50 56 56 56 50 65 65 65 60 65 65 65 60 65 65 65 60"},
      {"values above 3 are not masked",
       FromHex("55 9A 00 00"),
       {0, 0, 4, 2},
       56,
       "04 00 02 00 00 00 00 00 03 00 01 00 02 00",
       "DD E0 10"},
  };
  for (const auto& c : cases) {
    // The empty bitmaps still get a byte to point at, since data() of an empty vector may be null;
    // those cases are about geometry alone.
    const Encoded e = Encode2(c.pixels.empty() ? Bytes{0} : c.pixels, c.geometry);
    ASSERT_NE(e.packet, nullptr) << c.name;
    EXPECT_EQ(e.size, c.size) << c.name;
    EXPECT_EQ(e.Hex(27, 14), c.geometryHex) << c.name;
    EXPECT_EQ(e.Fields(), c.fields) << c.name;
  }
}

// 45,000 does not fit a signed 16-bit field, so the offset has to be read unsigned. It counts from
// the end of the header, hence the bottom field at 53 + 45000.
TEST(PacketEncoder, LocatesTheBottomFieldForTopFieldsUpTo65535Bytes) {
  // 3000 x 60 alternating: 30 lines of 1500 bytes make a 45,000-byte top field.
  const Bytes pixels(3000 * 60 / 2, 0x12);
  const Encoded e = Encode2(pixels, {0, 0, 3000, 60});
  ASSERT_NE(e.packet, nullptr);
  EXPECT_EQ(e.size, 53 + 2 * 45000);
  EXPECT_EQ(e.Field16(39), 45000u);
  EXPECT_EQ(e.Hex(53, 2), "56 56");
  EXPECT_EQ(e.Hex(53 + 45000, 2), "56 56");
}

// The bottom field offset has 16 bits, and 40 lines of 2,000 bytes make 80,000, past the 65,535 it
// can hold. With both sides negative the product is +8, so a check of the product alone would let
// that bitmap through.
TEST(PacketEncoder, ReturnsNullForInputItCannotCodeSafely) {
  const Bytes alternating(4000 * 80 / 2, 0x12);
  const Bytes small(16, 0x11);
  const struct {
    const char* name;
    const Bytes& pixels;
    Geometry geometry;
  } cases[] = {
      {"negative width", small, {0, 0, -4, 2}},
      {"negative height", small, {0, 0, 4, -2}},
      {"both negative, product positive", small, {0, 0, -4, -2}},
      {"a top field of 80,000 bytes", alternating, {0, 0, 4000, 80}},
  };
  for (const auto& c : cases) {
    int32_t size = 12345;
    uint8_t* packet = xsub_encode2(c.pixels.data(), c.geometry.left, c.geometry.top,
                                   c.geometry.width, c.geometry.height, kColors, 0, 0, &size);
    EXPECT_EQ(packet, nullptr) << c.name;
    EXPECT_EQ(size, 0) << c.name;
    freemem(packet);
  }
}

TEST(PacketEncoder, ReadsNoMoreThanHalfThePixelCount) {
  // 5 x 3 = 15 pixels: exactly seven bytes, the fifteenth pixel unread. The vector's exact size
  // lets AddressSanitizer catch a read of an eighth byte.
  const Bytes pixels = FromHex("12 31 23 12 31 23 10");
  EXPECT_EQ(Encode2(pixels, {0, 0, 5, 3}).size, 59);
}

TEST(PacketEncoder, ReadsNoByteBeyondTheInputAtAPageEnd) {
  // The input ends at an inaccessible page, so a word or vector load past it faults. Widths odd
  // and even, runs of one pixel and runs long enough for the vector search, to the last byte.
  const struct {
    const char* name;
    uint8_t fill;
    uint8_t last;
  } patterns[] = {{"alternating", 0x12, 0x12},
                  {"one colour", 0x33, 0x33},
                  {"one colour, then a change", 0x00, 0x01}};
  for (const auto& p : patterns) {
    for (const int32_t width : {1, 2, 15, 16, 17, 31, 64, 127, 200, 333}) {
      for (const int32_t height : {2, 3, 4}) {
        const auto bytes = static_cast<std::size_t>(width * height / 2);
        test::GuardedBuffer input(bytes);
        input.Fill(p.fill);
        // At even heights a last byte of 0x01 puts the change of colour in the input's final
        // nibble, which the search for the run's end has to reach without loading past it.
        if (bytes > 0) input.data()[bytes - 1] = p.last;
        int32_t size = 0;
        const PacketPtr packet(
            xsub_encode2(input.data(), 0, 0, width, height, kColors, 0, 0, &size));
        EXPECT_NE(packet, nullptr) << p.name << " " << width << " x " << height;
      }
    }
  }
}

TEST(PacketEncoder, HoldsAtMostTwiceThePacketAnd64KiB) {
  // No block a pixel, and no block for the worst case: a uniform bitmap whose worst case is
  // 3 MB, and alternating ones whose packets grow the block several times.
  const struct {
    const char* name;
    uint8_t fill;
    int32_t width, height;
  } cases[] = {{"uniform 1920 x 1080", 0x00, 1920, 1080},
               {"alternating 720 x 362", 0x12, 720, 362},
               {"alternating 4000 x 32", 0x12, 4000, 32},
               {"a tiny one", 0x12, 4, 2}};
  // The uniform bitmap codes each line as a two-byte line-fill, 53 + 1080 * 2 = 2,213 bytes, so
  // its peak may be 69,962. 720 x 362 has a top field of 181 * 360 = 65,160 bytes, just below what
  // the offset can hold.
  for (const auto& c : cases) {
    const Bytes pixels(static_cast<std::size_t>(c.width * c.height / 2), c.fill);
    uint8_t* packet = nullptr;
    int32_t size = 0;
    std::size_t heldAtReturn = 0;
    const test::HeapPeak peak = test::CountingHeap::MeasurePeak([&] {
      packet = xsub_encode2(pixels.data(), 0, 0, c.width, c.height, kColors, 0, 0, &size);
      // Read before freemem, while the packet is still live; afterwards its bytes would be gone
      // from the count.
      heldAtReturn = test::CountingHeap::LiveBytes();
      freemem(packet);
    });
    ASSERT_NE(packet, nullptr) << c.name;
    EXPECT_EQ(heldAtReturn, static_cast<std::size_t>(size))
        << c.name << ": only the packet is left";
    EXPECT_LE(peak.inPlace, 2 * static_cast<std::size_t>(size) + 65536) << c.name;
  }
}

}  // namespace
}  // namespace xsub
