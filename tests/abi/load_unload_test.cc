// Loads and unloads the library by path, as a host that plugs it in would.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "library_names.h"
#include "xsub.h"

namespace xsub::test {
namespace {

using EncodeFn = decltype(&xsub_encode);
using Encode2Fn = decltype(&xsub_encode2);
using FreeFn = decltype(&freemem);
using BitCopyFn = decltype(&BitCopy);
using BitsUsedFn = decltype(&BitsUsed);
using ScanFrameFn = decltype(&ScanFrame);
using DecodeFn = decltype(&GetSubBitmap);

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define XSUB_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define XSUB_TEST_SANITIZED 1
#endif
#ifdef XSUB_TEST_SANITIZED
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

TEST(LoadUnload, FindsEveryBuiltNameByItsPlainName) {
  void* const library = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const std::string& name : BuiltNames()) {
    EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  }
  EXPECT_EQ(dlclose(library), 0);
}

// Bytes the process has taken from its heap and not given back. The sanitizers replace the C
// heap and keep their own count.
std::size_t HeapBytesInUse() {
#ifdef XSUB_TEST_SANITIZED
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The worked example's packet, made and drawn back through the functions that dlsym finds.
TEST(LoadUnload, DrawsAPacketThroughTheLoadedLibrary) {
  void* const library = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto encode2 = reinterpret_cast<Encode2Fn>(dlsym(library, "xsub_encode2"));
  const auto decode = reinterpret_cast<DecodeFn>(dlsym(library, "GetSubBitmap"));
  const auto release = reinterpret_cast<FreeFn>(dlsym(library, "freemem"));
  ASSERT_TRUE(encode2 && decode && release);
  const uint8_t pixels[4] = {0x11, 0x23, 0x00, 0x00};
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  int32_t size = 0;
  uint8_t* const packet = encode2(pixels, 10, 20, 4, 2, colors, 3723004, 3725500, &size);
  ASSERT_EQ(size, 56);
  // Guard bytes either side of the 4 x 2 bitmap; index 2 hidden, so the background is 2.
  uint8_t memory[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  SubBitmapInfo info{};
  info.rleData = packet;
  info.topFieldStart = 53;
  info.bottomFieldStart = 55;
  info.dataEnd = 56;
  info.width = 4;
  info.height = 2;
  info.colorShown[0] = info.colorShown[1] = info.colorShown[3] = 1;
  info.bitmap = memory + 2;
  info.bitmapWidth = 4;
  info.bitmapHeight = 2;
  decode(&info);
  const uint8_t expected[8] = {0xEE, 0xEE, 0x11, 0x03, 0x22, 0x22, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(memory, expected, sizeof expected), 0);
  EXPECT_EQ(info.backgroundIndex, 2);
  release(packet);
  EXPECT_EQ(dlclose(library), 0);
}

// Each round loads the library, makes packets, releases some and leaves the others to the
// unload, which must really happen (the library is gone from the process after dlclose) and take
// the held packets with it: otherwise the process would keep 65 kB more every round.
TEST(LoadUnload, RepeatedLoadsWorkAndUnloadReleasesHeldPackets) {
  constexpr int kRounds = 1000;
  constexpr int32_t kWidth = 1000, kHeight = 130;  // 65 kB of packet per round
  std::vector<uint8_t> pixels(kWidth * kHeight / 2, 0x12);
  const uint8_t colors[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::size_t inUseAfterWarmUp = 0;
  for (int round = 0; round < kRounds; ++round) {
    void* const library = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto encode = reinterpret_cast<EncodeFn>(dlsym(library, "xsub_encode"));
    const auto encode2 = reinterpret_cast<Encode2Fn>(dlsym(library, "xsub_encode2"));
    const auto release = reinterpret_cast<FreeFn>(dlsym(library, "freemem"));
    const auto decode = reinterpret_cast<DecodeFn>(dlsym(library, "GetSubBitmap"));
    const auto bitCopy = reinterpret_cast<BitCopyFn>(dlsym(library, "BitCopy"));
    const auto bitsUsed = reinterpret_cast<BitsUsedFn>(dlsym(library, "BitsUsed"));
    const auto scanFrame = reinterpret_cast<ScanFrameFn>(dlsym(library, "ScanFrame"));
    ASSERT_TRUE(encode && encode2 && release && decode && bitCopy && bitsUsed && scanFrame);

    int32_t size = 0;
    uint8_t* const small = encode(pixels.data(), 0, 0, 4, 2, 9, 9, 9, 0, 1, &size);
    ASSERT_EQ(size, 57);  // two lines of 1 2 1 2, each coded 56 56
    ASSERT_EQ(std::memcmp(small + 53, "\x56\x56\x56\x56", 4), 0) << "round " << round;
    uint8_t drawn[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    SubBitmapInfo info{};
    info.rleData = small + 53;
    info.bottomFieldStart = 2;
    info.dataEnd = 4;
    info.width = 4;
    info.height = 2;
    info.colorShown[0] = info.colorShown[1] = info.colorShown[2] = info.colorShown[3] = 1;
    info.bitmap = drawn;
    info.bitmapWidth = 4;
    info.bitmapHeight = 2;
    decode(&info);
    ASSERT_EQ(std::memcmp(drawn, pixels.data(), 4), 0);
    int32_t bitPos = 4;  // the low nibble of the first 56, then the high nibble of the next
    ASSERT_EQ(bitCopy(small + 53, &bitPos, 8), 0x65u);
    ASSERT_EQ(bitPos, 12);
    ASSERT_EQ(bitsUsed(0x12345), 17);
    const uint8_t stream[7] = {0x07, 0x00, 0x00, 0x01, 0x07, 0x07, 0x07};
    int32_t pos = 0;
    ASSERT_EQ(scanFrame(stream, &pos, 3), 1);
    ASSERT_EQ(pos, 1);
    release(small);
    uint8_t* const held = encode2(pixels.data(), 0, 0, kWidth, kHeight, colors, 0, 1, &size);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(size, 53 + kWidth * kHeight / 2);
    ASSERT_EQ(dlclose(library), 0);  // held is gone with the library's heap
    ASSERT_EQ(dlopen(kLibraryPath, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "round " << round << ": dlclose left the library loaded";

    if (round == 10) inUseAfterWarmUp = HeapBytesInUse();
  }
  // 1000 held packets would be 65 MB; allow for the loader's own books.
  EXPECT_LT(HeapBytesInUse(), inUseAfterWarmUp + 8 * 1024 * 1024);
}

}  // namespace
}  // namespace xsub::test
