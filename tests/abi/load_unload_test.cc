// Loads and unloads the library by path, as a host that plugs it in would.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include "library_names.h"
#include "xsub.h"

namespace xsub::test {
namespace {

using EncodeFn = decltype(&xsub_encode);
using Encode2Fn = decltype(&xsub_encode2);
using FreeFn = decltype(&freemem);

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define XSUB_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define XSUB_TEST_SANITIZED 1
#endif

TEST(LoadUnload, FindsEveryBuiltNameByItsPlainName) {
  void* const library = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const std::string& name : BuiltNames()) {
    EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  }
  EXPECT_EQ(dlclose(library), 0);
}

// Each round loads the library, makes packets, releases some and leaves the others to the
// unload. If unloading did not release them, the process would keep 65 kB per round.
TEST(LoadUnload, RepeatedLoadsWorkAndUnloadReleasesHeldPackets) {
  constexpr int kRounds = 300;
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
    ASSERT_TRUE(encode && encode2 && release);

    int32_t size = 0;
    uint8_t* const small = encode(pixels.data(), 0, 0, 4, 2, 9, 9, 9, 0, 1, &size);
    ASSERT_EQ(size, 57);  // two lines of 1 2 1 2
    release(small);
    uint8_t* const held = encode2(pixels.data(), 0, 0, kWidth, kHeight, colors, 0, 1, &size);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(size, 53 + kWidth * kHeight / 2);
    ASSERT_EQ(dlclose(library), 0);  // held is gone with the library's heap

    if (round == 10) inUseAfterWarmUp = mallinfo2().uordblks;
  }
#ifndef XSUB_TEST_SANITIZED
  // The sanitizers keep their own books (and LeakSanitizer checks this at exit instead).
  EXPECT_LT(mallinfo2().uordblks, inUseAfterWarmUp + 8 * 1024 * 1024);
#else
  (void)inUseAfterWarmUp;
#endif
}

}  // namespace
}  // namespace xsub::test
