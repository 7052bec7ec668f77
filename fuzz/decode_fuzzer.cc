// GetSubBitmap on any coded bytes, with the geometry, the placement and the display flags taken
// from the input's last bytes, against the plain reference decoder, byte for byte over the whole
// bitmap. Each field is also decoded from a heap block of exactly its own bytes, so that a read
// past a field's end is caught even where the next field's bytes would follow. Under
// AddressSanitizer the bitmap lies between poisoned guard zones, also checked afterwards, so that
// a touch anywhere near it is reported; elsewhere it is a block of exactly its size, in which
// valgrind's memcheck sees the first byte past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/decode/field_decoder.h"
#include "fuzz_support.h"
#include "reference/reference_decoder.h"
#include "support/builds.h"
#include "xsub.h"

namespace xsub::fuzz {
namespace {

// Keeps one run within milliseconds; larger bitmaps add nothing that a smaller one lacks.
constexpr int64_t kMaxBitmapBytes = int64_t{1} << 16;
#ifdef XSUB_FUZZ_ASAN
constexpr std::size_t kGuardBytes = 64;
#else
constexpr std::size_t kGuardBytes = 0;
#endif
constexpr uint8_t kGuard = 0xEE;

// The bitmap, with what it held before the call, and its guard zones.
class GuardedBitmap {
 public:
  GuardedBitmap(std::size_t size, uint8_t fill) : block_(size + 2 * kGuardBytes), size_(size) {
    std::memset(block_.data(), kGuard, block_.size());
    std::memset(data(), fill, size);
#ifdef XSUB_FUZZ_ASAN
    __asan_poison_memory_region(block_.data(), kGuardBytes);
    __asan_poison_memory_region(data() + size, kGuardBytes);
#endif
  }
  ~GuardedBitmap() {
#ifdef XSUB_FUZZ_ASAN
    __asan_unpoison_memory_region(block_.data(), block_.size());
#endif
  }
  GuardedBitmap(const GuardedBitmap&) = delete;
  GuardedBitmap& operator=(const GuardedBitmap&) = delete;

  uint8_t* data() { return block_.data() + kGuardBytes; }
  std::size_t size() const { return size_; }

  bool GuardsUntouched() {
#ifdef XSUB_FUZZ_ASAN
    __asan_unpoison_memory_region(block_.data(), block_.size());
#endif
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      if (block_.data()[i] != kGuard || data()[size_ + i] != kGuard) return false;
    }
    return true;
  }

 private:
  ExactBlock block_;
  std::size_t size_;
};

struct Placement {
  int32_t width, height, top, left, bitmapWidth, bitmapHeight;
};

// Mostly a subtitle and a bitmap of comparable, small sizes placed in, across and beyond the
// bitmap's edges; now and then 32-bit values of any kind for the subtitle and its placement.
Placement TakePlacement(InputReader& input, uint8_t form) {
  Placement p{};
  p.bitmapWidth = input.TakeFromBack<uint16_t>() % 1100 - 8;  // -8 to 1091, odd ones too
  p.bitmapHeight = input.TakeFromBack<uint8_t>() % 70 - 2;    // -2 to 67
  const bool anyWidth = (form & 1) != 0, anyPlace = (form & 2) != 0;
  p.width = anyWidth ? input.TakeFromBack<int32_t>() : input.TakeFromBack<uint16_t>() % 600;
  p.height = anyWidth ? input.TakeFromBack<int32_t>() : input.TakeFromBack<uint8_t>() % 72;
  if (anyPlace) {
    p.top = input.TakeFromBack<int32_t>();
    p.left = input.TakeFromBack<int32_t>();
  } else {
    p.top = input.TakeFromBack<uint8_t>() % 80 - 10;
    p.left = input.TakeFromBack<uint16_t>() % 600 - 300;
  }
  return p;
}

SubBitmapInfo MakeInfo(const Placement& p, const uint8_t shown[4], const uint8_t* rleData,
                       int32_t topStart, int32_t bottomStart, int32_t end, uint8_t* bitmap) {
  SubBitmapInfo info{};
  info.dataEnd = end;
  info.topFieldStart = topStart;
  info.bottomFieldStart = bottomStart;
  info.reserved = 0xDEADBEEF;
  info.backgroundIndex = -7;
  std::memcpy(info.colorShown, shown, 4);
  info.width = p.width;
  info.height = p.height;
  info.rleData = rleData;
  info.bitmap = bitmap;
  info.top = p.top;
  info.left = p.left;
  info.bitmapWidth = p.bitmapWidth;
  info.bitmapHeight = p.bitmapHeight;
  return info;
}

// The record after the call: only backgroundIndex may differ from what went in.
void CheckRecord(const SubBitmapInfo& before, const SubBitmapInfo& after, int32_t background) {
  SubBitmapInfo expected = before;
  expected.backgroundIndex = background;
  XSUB_FUZZ_CHECK(std::memcmp(&expected, &after, sizeof after) == 0,
                  "the record changed beyond backgroundIndex (%d, expected %d)",
                  after.backgroundIndex, background);
}

void CheckSameBitmap(const uint8_t* actual, const uint8_t* expected, std::size_t size,
                     const char* how, const Placement& p) {
  for (std::size_t i = 0; i < size; ++i) {
    XSUB_FUZZ_CHECK(actual[i] == expected[i],
                    "%s: bitmap byte %zu is %02X, expected %02X (width %d, height %d, top %d, "
                    "left %d, bitmap %d x %d)",
                    how, i, actual[i], expected[i], p.width, p.height, p.top, p.left, p.bitmapWidth,
                    p.bitmapHeight);
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub::fuzz;
  InputReader input(data, size);
  const uint8_t flags = input.TakeFromBack<uint8_t>();
  const Placement p = TakePlacement(input, flags & 3);
  uint8_t shown[4];
  for (int i = 0; i < 4; ++i)
    shown[i] = (flags >> (2 + i) & 1) != 0 ? static_cast<uint8_t>(1 + 64 * i) : 0;
  const uint8_t fill = (flags & 0x40) != 0 ? 0xEE : 0x00;
  // With the offsets counted from a packet's first byte, as a host may pass them.
  const std::size_t headerBytes = (flags & 0x80) != 0 ? 53 : 0;
  const uint16_t split = input.TakeFromBack<uint16_t>();
  const uint16_t anyTopStart = input.TakeFromBack<uint16_t>();
  const uint16_t anyDataEnd = input.TakeFromBack<uint16_t>();

  const int64_t bound = int64_t{p.bitmapWidth} * p.bitmapHeight / 2;
  if (bound > kMaxBitmapBytes) return 0;
  const auto bitmapSize = static_cast<std::size_t>(bound > 0 ? bound : 0);

  const std::size_t codedSize = input.restSize();
  const std::size_t topSize = split % (codedSize + 1);
  const uint8_t* const coded = input.rest();

  // The reference, on the fields as one block.
  std::vector<uint8_t> expected(bitmapSize, fill);
  SubBitmapInfo referenceInfo = MakeInfo(p, shown, coded, 0, static_cast<int32_t>(topSize),
                                         static_cast<int32_t>(codedSize), expected.data());
  xsub::reference::ReferenceDecode(&referenceInfo);
  const int32_t background = referenceInfo.backgroundIndex;

  // Both fields in one block that ends where the bottom field does, behind a header's worth of
  // bytes that are not to be read.
  {
    ExactBlock packet(headerBytes + codedSize);
    std::memset(packet.data(), 0xA5, headerBytes);
    if (codedSize > 0) std::memcpy(packet.data() + headerBytes, coded, codedSize);
    GuardedBitmap bitmap(bitmapSize, fill);
    const auto start = static_cast<int32_t>(headerBytes);
    const SubBitmapInfo before =
        MakeInfo(p, shown, packet.data(), start, start + static_cast<int32_t>(topSize),
                 start + static_cast<int32_t>(codedSize), bitmap.data());
    SubBitmapInfo info = before;
    GetSubBitmap(&info);
    CheckRecord(before, info, background);
    XSUB_FUZZ_CHECK(bitmap.GuardsUntouched(), "a byte outside the bitmap was written");
    CheckSameBitmap(bitmap.data(), expected.data(), bitmapSize, "one block", p);
    // Every build of the unchecked loop this CPU runs, not only the one GetSubBitmap takes.
    for (const auto& build : xsub::test::BuildsThisCpuRuns(xsub::codec::kDecoderLoopBuilds)) {
      GuardedBitmap byBuild(bitmapSize, fill);
      info = before;
      info.bitmap = byBuild.data();
      xsub::codec::DecodeSubBitmapWith(build.entry, &info);
      XSUB_FUZZ_CHECK(byBuild.GuardsUntouched(), "a byte outside the bitmap was written");
      CheckSameBitmap(byBuild.data(), expected.data(), bitmapSize, build.name, p);
    }
  }

  // Each field alone in a block of exactly its bytes: the top field first, then the bottom
  // field, which draws the same as both in one call.
  {
    const ExactBlock topField(coded, topSize);
    const ExactBlock bottomField(coded + topSize, codedSize - topSize);
    GuardedBitmap bitmap(bitmapSize, fill);
    const auto topEnd = static_cast<int32_t>(topSize);
    const auto bottomEnd = static_cast<int32_t>(codedSize - topSize);
    SubBitmapInfo info = MakeInfo(p, shown, topField.data(), 0, topEnd, topEnd, bitmap.data());
    GetSubBitmap(&info);
    info = MakeInfo(p, shown, bottomField.data(), 0, 0, bottomEnd, bitmap.data());
    GetSubBitmap(&info);
    XSUB_FUZZ_CHECK(info.backgroundIndex == background, "backgroundIndex %d, expected %d",
                    info.backgroundIndex, background);
    XSUB_FUZZ_CHECK(bitmap.GuardsUntouched(), "a byte outside the bitmap was written");
    CheckSameBitmap(bitmap.data(), expected.data(), bitmapSize, "a block a field", p);
  }

  // Offsets in any order: a field whose start is not below its end draws nothing and owns no
  // bytes, so the block ends with the last byte of a field that has any.
  {
    const auto topStart = static_cast<int32_t>(anyTopStart % (codedSize + 1));
    const auto bottomStart = static_cast<int32_t>(topSize);
    const auto dataEnd = static_cast<int32_t>(anyDataEnd % (codedSize + 1));
    int32_t owned = 0;
    if (topStart < bottomStart) owned = bottomStart;
    if (bottomStart < dataEnd) owned = dataEnd;
    std::vector<uint8_t> expectedAnyOrder(bitmapSize, fill);
    SubBitmapInfo reference =
        MakeInfo(p, shown, coded, topStart, bottomStart, dataEnd, expectedAnyOrder.data());
    xsub::reference::ReferenceDecode(&reference);
    const ExactBlock fields(coded, static_cast<std::size_t>(owned));
    GuardedBitmap bitmap(bitmapSize, fill);
    SubBitmapInfo info =
        MakeInfo(p, shown, fields.data(), topStart, bottomStart, dataEnd, bitmap.data());
    GetSubBitmap(&info);
    XSUB_FUZZ_CHECK(bitmap.GuardsUntouched(), "a byte outside the bitmap was written");
    CheckSameBitmap(bitmap.data(), expectedAnyOrder.data(), bitmapSize, "offsets in any order", p);
  }
  return 0;
}
