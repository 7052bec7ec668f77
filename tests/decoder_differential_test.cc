// GetSubBitmap against the plain reference decoder, on random coded data and random placements,
// the extreme ones included, in sentinel-filled bitmaps with guard bytes either side.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "reference/reference_decoder.h"
#include "support/test_util.h"
#include "xsub.h"

namespace xsub {
namespace {

using test::Bytes;

constexpr std::size_t kGuardBytes = 16;
constexpr int64_t kMaxBound = 40000;

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  int32_t Between(int64_t low, int64_t high) {
    return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(low, high)(random_));
  }
  bool OneIn(int n) { return Between(0, n - 1) == 0; }
  int32_t Pick(std::initializer_list<int32_t> values) {
    return *(values.begin() + Between(0, static_cast<int64_t>(values.size()) - 1));
  }
  int32_t AnyInt32() { return Between(INT32_MIN, INT32_MAX); }

  // Values near the limits that placement and size arithmetic must survive.
  int32_t Extreme() {
    return Pick({INT32_MIN, INT32_MIN + 1, -0x40000000, -0x20000, -0x10000, -0x7FFF, 0x7FFF, 0x8000,
                 0x10000, 0x1FFFF, 0x20000, 0x40000000, INT32_MAX - 1, INT32_MAX});
  }

  // A field of code words of every form, 4 to 6 zero groups and line-fill included, with lines
  // padded to a byte now and then, sometimes cut short anywhere.
  Bytes CodedField() {
    switch (Between(0, 3)) {
      case 0:
        return RandomBytes(0);
      case 1:
        return RandomBytes(3);  // mostly zero groups: long counts and line-fill codes
      default:
        return Words();
    }
  }

  Bytes RandomBytes(int zeroBias) {
    Bytes bytes(static_cast<std::size_t>(Between(0, 24)));
    for (uint8_t& byte : bytes) {
      int value = 0;
      for (int group = 0; group < 4; ++group) {
        const int bits = OneIn(zeroBias + 1) ? Between(0, 3) : 0;
        value = value * 4 + bits;
      }
      byte = static_cast<uint8_t>(value);
    }
    return bytes;
  }

  Bytes Words() {
    std::vector<int> groups;
    const int words = Between(0, 12);
    for (int w = 0; w < words; ++w) {
      const int zeros = Between(0, 7);
      for (int z = 0; z < zeros; ++z) groups.push_back(0);
      if (zeros < 7) {
        groups.push_back(Between(1, 3));
        for (int z = 0; z < zeros; ++z) groups.push_back(Between(0, 3));
      }
      groups.push_back(Between(0, 3));
      if (OneIn(3)) {
        while (groups.size() % 4 != 0) groups.push_back(OneIn(4) ? Between(0, 3) : 0);
      }
    }
    if (OneIn(4) && !groups.empty()) {
      groups.resize(static_cast<std::size_t>(Between(0, static_cast<int64_t>(groups.size()))));
    }
    while (groups.size() % 4 != 0) groups.push_back(0);
    Bytes bytes;
    for (std::size_t g = 0; g < groups.size(); g += 4) {
      bytes.push_back(static_cast<uint8_t>(groups[g] << 6 | groups[g + 1] << 4 |
                                           groups[g + 2] << 2 | groups[g + 3]));
    }
    return bytes;
  }

  int32_t Size(int32_t low, int32_t high) {
    if (OneIn(12)) return Extreme();
    return Between(low, high);
  }

  // Mostly near the bitmap, so that lines land partly inside; sometimes anywhere.
  int32_t Position(int32_t extent) {
    if (OneIn(8)) return Extreme();
    if (OneIn(30)) return AnyInt32();
    return Between(-4, std::max(extent, 4));
  }

  // A far top and a far left whose byte offsets nearly cancel: in 64 bits the origin lands
  // inside the bitmap, where any 32-bit wrap would put it elsewhere. False when none fits.
  bool FarPlacementInside(const SubBitmapInfo& info, int32_t* top, int32_t* left) {
    const int64_t stride = int64_t{info.bitmapWidth} / 2;
    const int64_t bound = int64_t{info.bitmapWidth} * info.bitmapHeight / 2;
    if (stride <= 0 || bound <= 0) return false;
    const int64_t farTop = Between(INT32_MIN / stride, INT32_MAX / stride);
    const int64_t leftBytes = Between(0, bound - 1) - farTop * stride;
    if (leftBytes < INT32_MIN / 2 || leftBytes > INT32_MAX / 2) return false;
    *top = static_cast<int32_t>(farTop);
    *left = static_cast<int32_t>(2 * leftBytes + (leftBytes > 0 ? Between(0, 1) : 0));
    return true;
  }

  // Most bitmaps are small; some are one row of up to 80000 pixels, which places extreme tops
  // far apart in 32 bits; a few have extreme sizes whose bound is 0 or less.
  void BitmapSize(int32_t* bitmapWidth, int32_t* bitmapHeight) {
    for (;;) {
      if (OneIn(10)) {
        *bitmapWidth = Between(-80000, 80000);
        *bitmapHeight = Pick({-1, 0, 1});
      } else {
        *bitmapWidth = Size(-6, 40);
        *bitmapHeight = Size(-4, 14);
      }
      if (int64_t{*bitmapWidth} * *bitmapHeight / 2 <= kMaxBound) return;
    }
  }

  uint8_t Flag() { return static_cast<uint8_t>(Pick({0, 1, 1, 255, Between(0, 255)})); }

 private:
  std::mt19937 random_;
};

struct Target {
  Bytes memory;  // guard bytes, the bound, guard bytes
  uint8_t* Bitmap() { return memory.data() + kGuardBytes; }
};

TEST(DecoderDifferential, MatchesTheReferenceOnRandomDataAndPlacements) {
  Generator random(20261222);
  for (int round = 0; round < 20000; ++round) {
    const Bytes top = random.CodedField(), bottom = random.CodedField();
    const Bytes coded = test::Concat({top, bottom});
    const auto size = static_cast<int32_t>(coded.size());

    SubBitmapInfo info{};
    // Usually the fields as a packet lays them; sometimes any three positions in the data,
    // counted from any base inside it, so offsets may be negative or out of order.
    int32_t base = 0, topStart = 0, bottomStart = static_cast<int32_t>(top.size()), end = size;
    if (random.OneIn(4)) {
      base = random.Between(0, size);
      topStart = random.Between(0, size);
      bottomStart = random.Between(0, size);
      end = random.Between(0, size);
    }
    info.topFieldStart = topStart - base;
    info.bottomFieldStart = bottomStart - base;
    info.dataEnd = end - base;
    info.reserved = static_cast<uint32_t>(round);
    info.backgroundIndex = -1;
    for (uint8_t& flag : info.colorShown) flag = random.Flag();
    info.width = random.Size(-3, 45);
    info.height = random.OneIn(20) ? INT32_MAX : random.Size(-2, 12);
    random.BitmapSize(&info.bitmapWidth, &info.bitmapHeight);
    info.top = random.Position(info.bitmapHeight);
    info.left = random.Position(info.bitmapWidth);
    if (random.OneIn(10)) (void)random.FarPlacementInside(info, &info.top, &info.left);

    const int64_t bound = std::max<int64_t>(0, int64_t{info.bitmapWidth} * info.bitmapHeight / 2);
    Target expected{Bytes(kGuardBytes + static_cast<std::size_t>(bound) + kGuardBytes, 0xEE)};
    Target actual = expected;
    const Bytes data(coded);  // an exact-size block, so ASan flags the first byte past it
    info.rleData = data.data() + base;

    SubBitmapInfo expectedRecord = info;
    expectedRecord.bitmap = expected.Bitmap();
    reference::ReferenceDecode(&expectedRecord);
    SubBitmapInfo actualRecord = info;
    actualRecord.bitmap = actual.Bitmap();
    GetSubBitmap(&actualRecord);

    const auto describe = [&] {
      return "round " + std::to_string(round) + ": fields " + test::ToHex(top) + " / " +
             test::ToHex(bottom) + ", offsets " + std::to_string(info.topFieldStart) + " " +
             std::to_string(info.bottomFieldStart) + " " + std::to_string(info.dataEnd) +
             ", width " + std::to_string(info.width) + ", height " + std::to_string(info.height) +
             ", top " + std::to_string(info.top) + ", left " + std::to_string(info.left) +
             ", bitmap " + std::to_string(info.bitmapWidth) + " x " +
             std::to_string(info.bitmapHeight);
    };
    ASSERT_EQ(actualRecord.backgroundIndex, expectedRecord.backgroundIndex) << describe();
    actualRecord.bitmap = expectedRecord.bitmap;
    ASSERT_EQ(std::memcmp(&actualRecord, &expectedRecord, sizeof actualRecord), 0) << describe();
    if (actual.memory != expected.memory) {
      std::size_t first = 0;
      while (actual.memory[first] == expected.memory[first]) ++first;
      const std::size_t count = std::min<std::size_t>(12, actual.memory.size() - first);
      FAIL() << describe() << "\nfrom byte " << first << " of the bound plus " << kGuardBytes
             << " guard bytes: reference " << test::ToHex(expected.memory.data() + first, count)
             << ", decoder " << test::ToHex(actual.memory.data() + first, count);
    }
  }
}

}  // namespace
}  // namespace xsub
