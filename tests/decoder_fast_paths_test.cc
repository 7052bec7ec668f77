// The decoder's fast paths against the plain reference: sixteen runs of one pixel drawn at once,
// runs filled a byte range at a time and clipped once at the bound, the loop of runs of 1 to 15
// pixels (odd and even starts, near the line's end and the bound), and the loads of a field's
// last bytes, on data rich in exactly those cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "codec/decode/field_decoder.h"
#include "reference/reference_decoder.h"
#include "support/builds.h"
#include "support/guard_page.h"
#include "support/test_util.h"
#include "xsub.h"

namespace xsub {
namespace {

using test::Bytes;

// Which words a field is made of, most of them.
enum class Mix {
  kSinglesAndLongRuns,
  kShortRuns,  // runs of 1 to 15 pixels, as in lines of text
};

// Code words as the encoder writes them (counted forms and line-fill), mostly of the mix; lines
// padded to a byte at random, the field cut short sometimes.
Bytes FastPathField(std::mt19937& random, int32_t width, Mix mix) {
  std::vector<int> nibbles;
  const auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const int words = between(0, 120);
  int lineLeft = width;
  for (int w = 0; w < words; ++w) {
    const int kind = between(0, 5);
    if (mix == Mix::kShortRuns && between(0, 4) != 0) {
      const int run = between(1, 15), color = between(0, 3);
      if (run >= 4) nibbles.push_back(run >> 2);
      nibbles.push_back((run & 3) << 2 | color);
      lineLeft -= run;
    } else if (kind <= 2) {
      for (int i = between(1, 40); i > 0; --i) nibbles.push_back(4 | between(0, 3));
      lineLeft -= 1;
    } else if (kind == 3) {
      const int run = between(4, 255), color = between(0, 3);
      const int digits = run < 16 ? 2 : run < 64 ? 3 : 4;
      for (int d = digits - 1; d >= 0; --d)
        nibbles.push_back(((run << 2 | color) >> (4 * d)) & 0xF);
      lineLeft -= run;
    } else if (kind == 4) {
      for (int i = 0; i < 3; ++i) nibbles.push_back(0);
      nibbles.push_back(between(0, 3));  // line-fill
      lineLeft = 0;
    } else if (between(0, 7) == 0) {
      // A run longer than 255 in five nibbles (four zero groups), which no encoder writes.
      const int code = between(256, 1023) << 2 | between(0, 3);
      for (const int nibble : {0, 0, code >> 8, code >> 4 & 0xF, code & 0xF})
        nibbles.push_back(nibble);
      lineLeft -= code >> 2;
    } else {
      nibbles.push_back(between(1, 3) << 2 | between(0, 3));
    }
    if (lineLeft <= 0 || between(0, 9) == 0) {
      if (nibbles.size() % 2 != 0) nibbles.push_back(between(0, 3) == 0 ? 5 : 0);
      lineLeft = width;
    }
  }
  if (between(0, 3) == 0 && !nibbles.empty()) {
    nibbles.resize(static_cast<std::size_t>(between(0, static_cast<int>(nibbles.size()))));
  }
  if (nibbles.size() % 2 != 0) nibbles.push_back(0);
  Bytes bytes;
  for (std::size_t i = 0; i < nibbles.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
  }
  return bytes;
}

// A record of the two fields back to back, as a packet lays them, lines of width pixels; the
// rest of the geometry is the caller's.
SubBitmapInfo FieldsAsAPacketLaysThem(const Bytes& top, const Bytes& bottom, int32_t width) {
  SubBitmapInfo info{};
  info.topFieldStart = 0;
  info.bottomFieldStart = static_cast<int32_t>(top.size());
  info.dataEnd = static_cast<int32_t>(top.size() + bottom.size());
  info.width = width;
  return info;
}

// Draws info (its bitmap aside) with each build of the decoder's inner loop into the bound
// filled with 0xEE between 16 guard bytes on each side, and the reference the same way. The
// first difference, bytes or backgroundIndex, as text; empty when every build matches.
std::string MismatchWithTheReference(const SubBitmapInfo& info, std::size_t bound) {
  Bytes expected(bound + 32, 0xEE);
  SubBitmapInfo expectedRecord = info;
  expectedRecord.bitmap = expected.data() + 16;
  reference::ReferenceDecode(&expectedRecord);
  for (const auto& build : test::BuildsThisCpuRuns(codec::kDecoderLoopBuilds)) {
    Bytes actual(bound + 32, 0xEE);
    SubBitmapInfo actualRecord = info;
    actualRecord.bitmap = actual.data() + 16;
    codec::DecodeSubBitmapWith(build.entry, &actualRecord);
    if (actual == expected && actualRecord.backgroundIndex == expectedRecord.backgroundIndex) {
      continue;
    }
    return std::string(build.name) + " loop: background " +
           std::to_string(actualRecord.backgroundIndex) + ", bytes " + test::ToHex(actual) +
           "; expected background " + std::to_string(expectedRecord.backgroundIndex) + ", bytes " +
           test::ToHex(expected);
  }
  return "";
}

// The same for the two fields laid back to back in a block of their own, with the case in the
// text of a mismatch.
std::string MismatchOnTheFields(const Bytes& top, const Bytes& bottom, SubBitmapInfo info) {
  const std::size_t bound =
      static_cast<std::size_t>(info.bitmapWidth) * static_cast<std::size_t>(info.bitmapHeight) / 2;
  const Bytes data = test::Concat({top, bottom});
  info.rleData = data.data();
  const std::string mismatch = MismatchWithTheReference(info, bound);
  if (mismatch.empty()) return "";
  return "width " + std::to_string(info.width) + ", height " + std::to_string(info.height) +
         ", top " + std::to_string(info.top) + ", left " + std::to_string(info.left) + ", bitmap " +
         std::to_string(info.bitmapWidth) + " x " + std::to_string(info.bitmapHeight) +
         ", fields " + test::ToHex(top) + " / " + test::ToHex(bottom) + ": " + mismatch;
}

void ExpectTheReferenceOn(Mix mix, uint32_t seed) {
  std::mt19937 random(seed);
  const auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int round = 0; round < 6000; ++round) {
    const int32_t width = between(0, 400);
    const Bytes top = FastPathField(random, width, mix), bottom = FastPathField(random, width, mix);
    SubBitmapInfo info = FieldsAsAPacketLaysThem(top, bottom, width);
    for (uint8_t& flag : info.colorShown) flag = static_cast<uint8_t>(between(0, 3) == 0 ? 0 : 1);
    info.height = between(0, 40);
    info.bitmapWidth = between(1, 500);
    info.bitmapHeight = between(1, 40);
    info.top = between(-3, info.bitmapHeight);
    info.left = between(-40, info.bitmapWidth);
    ASSERT_EQ(MismatchOnTheFields(top, bottom, info), "") << "round " << round;
  }
}

TEST(DecoderFastPaths, MatchTheReferenceOnSinglesAndLongRuns) {
  ExpectTheReferenceOn(Mix::kSinglesAndLongRuns, 616);
}

TEST(DecoderFastPaths, MatchTheReferenceOnShortRuns) { ExpectTheReferenceOn(Mix::kShortRuns, 617); }

TEST(DecoderFastPaths, BlankLinesThatStartBothFieldsMatchTheReference) {
  // Both fields start with blank lines (the line-fill code), mostly of one colour, then other
  // lines; rows that follow one another in memory (bitmapWidth of width or width + 1) as
  // often as not, placements that put the first rows partly or wholly outside the bitmap, and
  // heights that end inside the blank lines.
  std::mt19937 random(2026);
  const auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int round = 0; round < 3000; ++round) {
    const int32_t width = between(1, 90);
    const auto blankThenMore = [&] {
      Bytes field;
      const int color = between(0, 3);
      for (int line = between(0, 12); line > 0; --line) {
        field.push_back(0x00);
        field.push_back(static_cast<uint8_t>(between(0, 5) == 0 ? between(0, 3) : color));
      }
      const Bytes rest = FastPathField(random, width, Mix::kShortRuns);
      field.insert(field.end(), rest.begin(), rest.end());
      return field;
    };
    const Bytes top = blankThenMore(), bottom = blankThenMore();
    SubBitmapInfo info = FieldsAsAPacketLaysThem(top, bottom, width);
    for (uint8_t& flag : info.colorShown) flag = static_cast<uint8_t>(between(0, 3) == 0 ? 0 : 1);
    info.height = between(0, 30);
    info.bitmapWidth = between(0, 1) == 0 ? width + between(0, 1) : between(1, 100);
    info.bitmapHeight = between(1, 30);
    info.top = between(-2, 3);
    info.left = between(0, 2) == 0 ? between(-4, 4) : 0;
    ASSERT_EQ(MismatchOnTheFields(top, bottom, info), "") << "round " << round;
  }
}

TEST(DecoderFastPaths, ReadNothingPastEitherFieldsEnd) {
  // Each field on its own ends at an inaccessible page, so a load of 8 or 9 bytes past the
  // field's last byte faults; the bitmap is ample.
  std::mt19937 random(404);
  for (int round = 0; round < 600; ++round) {
    const Mix mix = round % 2 == 0 ? Mix::kSinglesAndLongRuns : Mix::kShortRuns;
    const int32_t width = std::uniform_int_distribution<int>(1, 200)(random);
    const Bytes top = FastPathField(random, width, mix), bottom = FastPathField(random, width, mix);
    test::GuardedBuffer topData(top.size()), bottomData(bottom.size());
    if (!top.empty()) topData.CopyFrom(top.data());
    if (!bottom.empty()) bottomData.CopyFrom(bottom.data());
    Bytes expected(200 * 100 / 2, 0xEE), actual = expected;
    for (const bool bottomField : {false, true}) {
      SubBitmapInfo info{};
      const Bytes& field = bottomField ? bottom : top;
      info.rleData = bottomField ? bottomData.data() : topData.data();
      // The other field is empty: both offsets of it at the end of this one.
      info.topFieldStart = 0;
      info.bottomFieldStart = bottomField ? 0 : static_cast<int32_t>(field.size());
      info.dataEnd = static_cast<int32_t>(field.size());
      std::memset(info.colorShown, 1, 4);
      info.width = width;
      info.height = 100;
      info.bitmapWidth = 200;
      info.bitmapHeight = 100;
      SubBitmapInfo expectedRecord = info, actualRecord = info;
      const Bytes copy(field);
      expectedRecord.rleData = copy.data();
      expectedRecord.bitmap = expected.data();
      actualRecord.bitmap = actual.data();
      reference::ReferenceDecode(&expectedRecord);
      for (const auto& build : test::BuildsThisCpuRuns(codec::kDecoderLoopBuilds)) {
        Bytes drawn = actual;
        actualRecord.bitmap = drawn.data();
        codec::DecodeSubBitmapWith(build.entry, &actualRecord);
        ASSERT_TRUE(drawn == expected) << build.name << " loop, round " << round << ", fields "
                                       << test::ToHex(top) << " / " << test::ToHex(bottom);
      }
      actual = expected;
    }
  }
}

}  // namespace
}  // namespace xsub
