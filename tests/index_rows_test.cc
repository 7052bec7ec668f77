// The C++ face's packer and spreader (xsub/index_rows.hpp), each build of them that this CPU
// runs, against the plain loop one pixel at a time: odd widths, rows apart, blank blocks beside
// text, every position of a value above 3, and the spreading in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <xsub.hpp>

namespace xsub {
namespace {

using Bytes = std::vector<uint8_t>;
using PackPairsBuild = bool (*)(const uint8_t*, std::size_t, uint8_t*);
using SpreadBuild = void (*)(const uint8_t*, std::size_t, uint8_t*);

const Colors kColors{{255, 255, 255}, {0, 0, 0}, {128, 128, 128}};

struct Builds {
  std::vector<std::pair<std::string, PackPairsBuild>> pack;
  std::vector<std::pair<std::string, SpreadBuild>> spread;
};

Builds BuildsThisCpuRuns() {
  Builds builds;
  builds.pack.emplace_back("plain", &detail::PackPairsPlain);
  builds.spread.emplace_back("plain", &detail::SpreadBytesPlain);
#if defined(XSUB_INDEX_ROWS_SSE2)
  builds.pack.emplace_back("sse2", &detail::PackPairsSse2);
  builds.spread.emplace_back("sse2", &detail::SpreadBytesSse2);
#endif
#if defined(XSUB_INDEX_ROWS_AVX2)
  if (detail::ProcessorHasAvx2()) {
    builds.pack.emplace_back("avx2", &detail::PackPairsAvx2);
    builds.spread.emplace_back("avx2", &detail::SpreadBytesAvx2);
  }
#endif
  builds.pack.emplace_back("chosen", &detail::PackPairs);
  builds.spread.emplace_back("chosen", &detail::SpreadBytes);
  return builds;
}

// Rows of stride bytes: stretches of index 0 long enough to skip whole blocks, stretches of
// text, and 0xFF in the bytes between a row's end and the next row, which no packer may read.
Bytes Picture(std::size_t width, std::size_t height, std::size_t stride, unsigned seed) {
  std::mt19937 random(seed);
  Bytes rows(stride * height, 0xFF);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const bool text = ((x / 150) + y) % 3 == 1;
      rows[y * stride + x] = text ? static_cast<uint8_t>(random() % 4) : 0;
    }
  }
  return rows;
}

// The plain rule: pixel n of the picture in the high nibble of byte n / 2 when n is even.
Bytes PackedPlainly(const Bytes& rows, std::size_t width, std::size_t height, std::size_t stride) {
  Bytes packed((width * height + 1) / 2, 0);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t n = y * width + x;
      const uint8_t index = rows[y * stride + x];
      packed[n / 2] = static_cast<uint8_t>(packed[n / 2] | (n % 2 == 0 ? index << 4 : index));
    }
  }
  return packed;
}

TEST(IndexRows, EveryBuildPacksPairsAsThePlainLoop) {
  for (const auto& [name, pack] : BuildsThisCpuRuns().pack) {
    for (const std::size_t pairs : std::initializer_list<std::size_t>{
             0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 300, 1000}) {
      const Bytes in = Picture(2 * pairs, 1, 2 * pairs, static_cast<unsigned>(pairs));
      Bytes out(pairs + 1, 0xEE);
      ASSERT_TRUE(pack(in.data(), pairs, out.data())) << name << ", " << pairs << " pairs";
      Bytes expected = PackedPlainly(in, 2 * pairs, 1, 2 * pairs);
      expected.push_back(0xEE);  // nothing written past the pairs
      EXPECT_EQ(out, expected) << name << ", " << pairs << " pairs";
    }
  }
}

TEST(IndexRows, EveryBuildFindsAValueAbove3AtEveryPlace) {
  constexpr std::size_t kPairs = 200;
  for (const auto& [name, pack] : BuildsThisCpuRuns().pack) {
    for (const int bad : {4, 0x10, 0x80, 0xFF}) {
      for (std::size_t at = 0; at < 2 * kPairs; ++at) {
        Bytes in(2 * kPairs, 0);  // blank around it: the blocks a packer skips
        in[at] = static_cast<uint8_t>(bad);
        Bytes out(kPairs);
        EXPECT_FALSE(pack(in.data(), kPairs, out.data())) << name << ": " << bad << " at " << at;
      }
    }
  }
}

TEST(IndexRows, PacksRowsOfEveryWidthAndStrideAsThePlainLoop) {
  for (const std::size_t width :
       std::initializer_list<std::size_t>{1, 2, 3, 7, 63, 64, 65, 127, 128, 129, 257, 719, 1920}) {
    for (const std::size_t extra : std::initializer_list<std::size_t>{0, 1, 3, 64}) {
      for (const std::size_t height : std::initializer_list<std::size_t>{1, 2, 3, 5}) {
        const std::size_t stride = width + extra;
        const Bytes rows = Picture(width, height, stride, static_cast<unsigned>(width + height));
        const std::string label = std::to_string(width) + " x " + std::to_string(height) +
                                  ", rows " + std::to_string(stride) + " apart";
        Bytes packed((width * height + 1) / 2 + 1, 0xEE);
        ASSERT_TRUE(detail::PackIndexRows(rows.data(), stride, width, height, packed.data()))
            << label;
        Bytes expected = PackedPlainly(rows, width, height, stride);
        expected.push_back(0xEE);
        EXPECT_EQ(packed, expected) << label;
      }
    }
  }
}

TEST(IndexRows, RowsFindAValueAbove3WhereRowsMeetInOneByte) {
  // Width 5, rows 8 apart: the last pixel of row 0 and the first of row 1 share byte 2, and the
  // odd last pixel of the picture stands alone in the high nibble of the last byte.
  const struct {
    const char* name;
    std::size_t row;
    std::size_t column;
  } cases[] = {
      {"first pixel", 0, 0},       {"end of an even row", 0, 4},   {"start of an odd row", 1, 0},
      {"end of an odd row", 1, 4}, {"the last, lone pixel", 2, 4},
  };
  for (const auto& c : cases) {
    Bytes rows(8 * 3, 0xFF);
    for (std::size_t y = 0; y < 3; ++y) {
      for (std::size_t x = 0; x < 5; ++x) rows[y * 8 + x] = 1;
    }
    rows[c.row * 8 + c.column] = 4;
    Bytes packed(8);
    EXPECT_FALSE(detail::PackIndexRows(rows.data(), 8, 5, 3, packed.data())) << c.name;
    const Result<Packet> packet = Encode(Indices{rows, 8}, {0, 0, 5, 3}, kColors, {0, 1});
    ASSERT_FALSE(packet.ok()) << c.name;
    EXPECT_EQ(packet.error().code, Errc::kIndexOutOfRange) << c.name;
    const std::string where =
        "pixel " + std::to_string(c.column) + " of row " + std::to_string(c.row) + " holds 4";
    EXPECT_NE(packet.error().message.find(where), std::string::npos)
        << c.name << ": " << packet.error().message;
  }
}

TEST(IndexRows, EveryBuildSpreadsBytesAsThePlainLoopInPlaceAndApart) {
  for (const auto& [name, spread] : BuildsThisCpuRuns().spread) {
    for (const std::size_t count : std::initializer_list<std::size_t>{0, 1, 15, 16, 17, 31, 32, 33,
                                                                      64, 100, 200, 333, 1000}) {
      const Bytes packed = Picture(count, 1, count, static_cast<unsigned>(count) + 7);
      Bytes expected;
      for (const uint8_t byte : packed) {
        expected.push_back(static_cast<uint8_t>(byte >> 4));
        expected.push_back(static_cast<uint8_t>(byte & 0x0F));
      }
      Bytes apart(2 * count + 1, 0xEE);
      spread(packed.data(), count, apart.data());
      EXPECT_EQ(Bytes(apart.begin(), apart.end() - 1), expected) << name << ", " << count;
      EXPECT_EQ(apart.back(), 0xEE) << name << ", " << count;
      Bytes inPlace(2 * count, 0xEE);
      std::copy(packed.begin(), packed.end(), inPlace.begin());
      spread(inPlace.data(), count, inPlace.data());
      EXPECT_EQ(inPlace, expected) << name << ", " << count << " in place";
    }
  }
}

TEST(IndexRows, DecodeIntoGivesWhatWasEncodedOfEveryWidthWithinTheSpan) {
  for (const std::size_t width : std::initializer_list<std::size_t>{1, 2, 3, 33, 64, 65, 719}) {
    const std::size_t height = 6;
    const Bytes rows = Picture(width, height, width, static_cast<unsigned>(width));
    const Geometry geometry{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    const Result<Packet> packet = Encode(Indices{rows}, geometry, kColors, {0, 1});
    ASSERT_TRUE(packet.ok()) << width << ": " << packet.error().message;
    Bytes drawn(width * height + 8, 0xEE);
    const Result<int32_t> background =
        DecodeInto(packet->bytes(), kAllShown, std::span(drawn).first(width * height));
    ASSERT_TRUE(background.ok()) << width << ": " << background.error().message;
    EXPECT_EQ(Bytes(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(width * height)),
              rows)
        << width;
    EXPECT_EQ(Bytes(drawn.end() - 8, drawn.end()), Bytes(8, 0xEE)) << width;
    const Result<IndexImage> image = Decode(*packet);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image->indices, rows) << width;
  }
}

// What a drawing into a cleared 4-bit bitmap gives, spread one pixel at a time.
Bytes DrawnPlainly(std::span<const uint8_t> bytes, std::size_t width, std::size_t height,
                   Shown shown) {
  const std::size_t rowBytes = (width + 1) / 2;
  Bytes packed(rowBytes * height, 0);
  const Result<int32_t> drawn =
      Draw(bytes, {packed, static_cast<int32_t>(2 * rowBytes), static_cast<int32_t>(height)},
           {0, 0}, shown);
  EXPECT_TRUE(drawn.ok());
  Bytes indices;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const uint8_t byte = packed[y * rowBytes + x / 2];
      indices.push_back(static_cast<uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }
  }
  return indices;
}

TEST(IndexRows, DecodeIntoMemoryOfAnyContentGivesWhatAClearedBitmapGives) {
  // Packets cut short, their lines shortened or lengthened by flipped bits: rows the fields do
  // not reach, or reach only in part, must come out as a cleared bitmap gives them, whatever
  // the memory held before.
  std::mt19937 random(11);
  for (const std::size_t width : std::initializer_list<std::size_t>{5, 64, 130, 720}) {
    const Bytes rows = Picture(width, 8, width, static_cast<unsigned>(width));
    const Geometry geometry{0, 0, static_cast<int32_t>(width), 8};
    const Result<Packet> packet = Encode(Indices{rows}, geometry, kColors, {0, 1});
    ASSERT_TRUE(packet.ok());
    for (int trial = 0; trial < 60; ++trial) {
      Bytes bytes(packet->bytes().begin(), packet->bytes().end());
      if (trial % 2 == 0) {
        bytes.resize(kHeaderSize + random() % (bytes.size() - kHeaderSize));
      } else {
        const std::size_t at = kHeaderSize + random() % (bytes.size() - kHeaderSize);
        bytes[at] = static_cast<uint8_t>(bytes[at] ^ (1u << (random() % 8)));
      }
      const Shown shown = {true, trial % 3 != 0, true, trial % 5 != 0};
      Bytes drawn(width * 8, static_cast<uint8_t>(0xA0 + trial % 16));
      const Result<int32_t> background = DecodeInto(bytes, shown, drawn);
      if (!background.ok()) continue;  // a bottom field cut off before it starts
      EXPECT_EQ(drawn, DrawnPlainly(bytes, width, 8, shown)) << width << ", trial " << trial;
    }
  }
}

TEST(IndexRows, DecodeIntoRefusesASpanTooSmallAndBytesThatAreNoPacket) {
  const Bytes rows(6 * 4, 1);
  const Result<Packet> packet = Encode(Indices{rows}, {0, 0, 6, 4}, kColors, {0, 1});
  ASSERT_TRUE(packet.ok());
  Bytes small(23, 0xEE);
  const Result<int32_t> refused = DecodeInto(packet->bytes(), kAllShown, small);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, Errc::kBadBitmap);
  EXPECT_EQ(refused.error().message, "6 x 4 pixels need 24 index bytes, 23 given");
  EXPECT_EQ(small, Bytes(23, 0xEE));
  const Bytes cut(packet->bytes().begin(), packet->bytes().begin() + 20);
  const Result<int32_t> noPacket = DecodeInto(cut, kAllShown, small);
  ASSERT_FALSE(noPacket.ok());
  EXPECT_EQ(noPacket.error().code, Errc::kTruncatedHeader);
}

}  // namespace
}  // namespace xsub
