// Many threads encoding and releasing at once, some packets released on another thread than the
// one that made them. Runs under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/heap.h"
#include "test_util.h"
#include "xsub.h"

namespace xsub {
namespace {

using test::FromHex;
using test::PacketPtr;
using test::ToHex;

constexpr int kThreads = 8;
constexpr int kPacketsPerThread = 400;

const char* const kExpected =
    "5B 30 31 3A 30 32 3A 30 33 2E 30 30 34 2D 30 31 3A 30 32 3A 30 35 2E 35 30 30 5D "
    "04 00 02 00 0A 00 14 00 0D 00 15 00 02 00 00 00 FF 11 22 33 44 55 66 77 88 99 96 70 10";

TEST(Threads, EncodeAndReleaseConcurrentlyAcrossThreads) {
  const std::size_t liveBefore = frame::HeapLiveBlockCount();
  const test::Bytes pixels = FromHex("11 23 00 00");
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  std::mutex handOverLock;
  std::vector<uint8_t*> handedOver;  // made by one thread, released by another
  std::atomic<int> wrong{0};

  auto work = [&](int threadIndex) {
    for (int i = 0; i < kPacketsPerThread; ++i) {
      int32_t size = 0;
      uint8_t* const packet =
          xsub_encode2(pixels.data(), 10, 20, 4, 2, colors, 3723004, 3725500, &size);
      if (packet == nullptr || size != 56 || ToHex(packet, 56) != kExpected) ++wrong;
      if ((i + threadIndex) % 2 == 0) {
        freemem(packet);
        continue;
      }
      uint8_t* other = nullptr;
      {
        const std::lock_guard<std::mutex> guard(handOverLock);
        handedOver.push_back(packet);
        if (handedOver.size() > 1) {
          other = handedOver.front();
          handedOver.erase(handedOver.begin());
        }
      }
      freemem(other);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();
  for (uint8_t* packet : handedOver) freemem(packet);

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(frame::HeapLiveBlockCount(), liveBefore);
}

TEST(Threads, PacketMadeOnOneThreadIsReleasedOnAnother) {
  const std::size_t liveBefore = frame::HeapLiveBlockCount();
  const test::Bytes pixels = FromHex("11 23 00 00");
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  uint8_t* packet = nullptr;
  int32_t size = 0;
  std::thread maker(
      [&] { packet = xsub_encode2(pixels.data(), 10, 20, 4, 2, colors, 3723004, 3725500, &size); });
  maker.join();
  ASSERT_EQ(size, 56);
  std::thread releaser([&] { freemem(packet); });
  releaser.join();
  EXPECT_EQ(frame::HeapLiveBlockCount(), liveBefore);
}

}  // namespace
}  // namespace xsub
