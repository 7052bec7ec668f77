#include "frame/heap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "xsub.h"

namespace xsub::frame {
namespace {

TEST(Heap, IgnoresNullForeignAndReleasedPointers) {
  const std::size_t before = HeapLiveBlockCount();
  freemem(nullptr);
  int onTheStack = 0;
  freemem(&onTheStack);
  void* hostBlock = std::malloc(32);
  freemem(hostBlock);  // not the library's: left alone, so the host can still free it
  std::free(hostBlock);

  void* const block = HeapAllocate(100);
  ASSERT_NE(block, nullptr);
  freemem(static_cast<char*>(block) + 1);  // inside a live block, but not one handed out
  EXPECT_EQ(HeapLiveBlockCount(), before + 1);
  freemem(block);
  freemem(block);  // a second release finds nothing
  EXPECT_EQ(HeapLiveBlockCount(), before);
}

TEST(Heap, ResizeKeepsContentsAndTracksTheNewAddress) {
  auto* const block = static_cast<uint8_t*>(HeapAllocate(1 << 20));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 1 << 20);
  auto* const shrunk = static_cast<uint8_t*>(HeapResize(block, 10));
  ASSERT_NE(shrunk, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(shrunk[i], 0x5A);
  int notLive = 0;
  EXPECT_EQ(HeapResize(&notLive, 10), nullptr);
  const std::size_t live = HeapLiveBlockCount();
  HeapRelease(shrunk);
  EXPECT_EQ(HeapLiveBlockCount(), live - 1);
}

TEST(Heap, TracksManyBlocksThroughGrowthAndRemoval) {
  std::vector<void*> blocks;
  const std::size_t before = HeapLiveBlockCount();
  for (int i = 0; i < 5000; ++i) blocks.push_back(HeapAllocate(static_cast<std::size_t>(i % 64)));
  EXPECT_EQ(HeapLiveBlockCount(), before + 5000);
  // Release every third one, then the rest: removal must keep every other block findable.
  for (std::size_t i = 0; i < blocks.size(); i += 3) HeapRelease(blocks[i]);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i % 3 != 0) HeapRelease(blocks[i]);
  }
  EXPECT_EQ(HeapLiveBlockCount(), before);
}

TEST(Heap, ReleaseAllEmptiesTheHeapAndLaterReleasesFindNothing) {
  void* const a = HeapAllocate(8);
  void* const b = HeapAllocate(8);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  HeapReleaseAll();
  EXPECT_EQ(HeapLiveBlockCount(), 0u);
  freemem(a);  // comes after the release, as a host's static destructor might
  freemem(b);
  void* const c = HeapAllocate(8);  // and the heap still works
  EXPECT_NE(c, nullptr);
  HeapRelease(c);
}

}  // namespace
}  // namespace xsub::frame
