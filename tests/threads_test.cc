// Many threads encoding, decoding and releasing at once, some packets released on another thread
// than the one that made them. Runs under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/heap.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "xsub.h"

namespace xsub {
namespace {

using test::FromHex;
using test::PacketPtr;
using test::ToHex;

constexpr int kThreads = 8;
constexpr int kPacketsPerThread = 400;

const std::string kExpected = ToHex(FromHex(test::worked::kPacketHex));

TEST(Threads, EncodeAndReleaseConcurrentlyAcrossThreads) {
  const std::size_t liveBefore = frame::HeapLiveBlockCount();
  std::mutex handOverLock;
  std::vector<uint8_t*> handedOver;  // made by one thread, released by another
  std::atomic<int> wrong{0};

  auto work = [&](int threadIndex) {
    for (int i = 0; i < kPacketsPerThread; ++i) {
      int32_t size = 0;
      uint8_t* const packet = test::worked::Encode(&size);
      if (packet == nullptr || size != test::worked::kPacketSize || ToHex(packet, 56) != kExpected)
        ++wrong;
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
  uint8_t* packet = nullptr;
  int32_t size = 0;
  std::thread maker([&] { packet = test::worked::Encode(&size); });
  maker.join();
  ASSERT_EQ(size, 56);
  std::thread releaser([&] { freemem(packet); });
  releaser.join();
  EXPECT_EQ(frame::HeapLiveBlockCount(), liveBefore);
}

// The bit-stream helpers keep nothing between calls: threads sharing one read-only buffer, each
// with its own positions, all get the same answers.
TEST(Threads, BitStreamHelpersShareOnlyTheBufferTheyRead) {
  test::Bytes counting(64);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(0x11 + i);
  test::Bytes stream(256, 0x07);
  for (const std::size_t at : {10u, 100u, 200u}) {
    stream[at] = stream[at + 1] = 0x00;
    stream[at + 2] = 0x01;
  }
  const int32_t last = static_cast<int32_t>(stream.size()) - 4;
  std::atomic<int> wrong{0};

  auto work = [&](int threadIndex) {
    for (int round = 0; round < 200; ++round) {
      // Starting at a different byte in each thread: byte i reads back as 0x11 + i.
      int32_t bitPos = 8 * ((threadIndex + round) % 8);
      for (int32_t byte = bitPos / 8; byte < 64; ++byte) {
        if (BitCopy(counting.data(), &bitPos, 8) != static_cast<uint32_t>(0x11 + byte)) ++wrong;
      }
      if (BitsUsed(static_cast<uint32_t>(1) << (round % 32)) != round % 32 + 1) ++wrong;
      std::vector<int32_t> finds;
      for (int32_t pos = 0; ScanFrame(stream.data(), &pos, last) == 1; ++pos) finds.push_back(pos);
      if (finds != std::vector<int32_t>{10, 100, 200}) ++wrong;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Releases of null and of pointers the heap never handed out race with encoding and with
// genuine releases on other threads; the heap must keep its books right and release nothing
// else.
TEST(Threads, StrayReleasesRaceWithEncodingWithoutHarm) {
  const std::size_t liveBefore = frame::HeapLiveBlockCount();
  std::atomic<bool> encodersDone{false};
  std::atomic<int> wrong{0};

  auto encoder = [&] {
    for (int i = 0; i < kPacketsPerThread; ++i) {
      int32_t size = 0;
      uint8_t* const packet = test::worked::Encode(&size);
      if (packet == nullptr || size != test::worked::kPacketSize || ToHex(packet, 56) != kExpected)
        ++wrong;
      freemem(packet);
    }
  };
  auto strayReleaser = [&] {
    int32_t size = 0;
    const test::Bytes pixels = test::worked::Pixels();
    const PacketPtr own(
        xsub_encode2(pixels.data(), 0, 0, 4, 2, test::worked::kColors, 0, 0, &size));
    int onTheStack = 0;
    while (!encodersDone.load()) {
      freemem(nullptr);
      freemem(&onTheStack);
      freemem(own.get() + 1);  // inside a live packet, but not one handed out
      freemem(own.get() + size - 1);
    }
    // Still live and intact after all those releases of pointers into it.
    if (own == nullptr || size != test::worked::kPacketSize ||
        ToHex(own.get() + 53, 3) != "96 70 10")
      ++wrong;
  };
  std::thread stray(strayReleaser);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(encoder);
  for (std::thread& thread : threads) thread.join();
  encodersDone.store(true);
  stray.join();

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(frame::HeapLiveBlockCount(), liveBefore);
}

// Threads that start, make one packet, hand it over and end, one after another and overlapping:
// the library sets nothing up per thread, and nothing stays behind when they are gone.
TEST(Threads, ShortLivedThreadsLeaveNothingBehind) {
  const std::size_t liveBefore = frame::HeapLiveBlockCount();
  std::vector<PacketPtr> packets(200);
  for (std::size_t batch = 0; batch < packets.size(); batch += 20) {
    std::vector<std::thread> threads;
    for (std::size_t i = batch; i < batch + 20; ++i) {
      threads.emplace_back([&, i] {
        int32_t size = 0;
        packets[i].reset(test::worked::Encode(&size));
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  for (const PacketPtr& packet : packets) {
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(ToHex(packet.get(), 56), kExpected);
  }
  packets.clear();
  EXPECT_EQ(frame::HeapLiveBlockCount(), liveBefore);
}

// Each thread draws into its own bitmap: half of them one packet that all share, read-only, the
// others packets they encode themselves, while the shared one is being drawn.
TEST(Threads, DecodeIntoOwnBitmapsWhileOthersEncode) {
  const std::size_t liveBefore = frame::HeapLiveBlockCount();
  constexpr int32_t kWidth = 64, kHeight = 16;
  constexpr std::size_t kBitmapBytes = kWidth * kHeight / 2;
  test::Bytes pixels(kBitmapBytes);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Runs of varied length and index along each line.
    pixels[i] = static_cast<uint8_t>(((i / 3) % 4) * 0x11 ^ (i % 7 == 0 ? 0x01 : 0x00));
  }
  const uint8_t colors[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  int32_t sharedSize = 0;
  const PacketPtr shared(
      xsub_encode2(pixels.data(), 0, 0, kWidth, kHeight, colors, 0, 1, &sharedSize));
  ASSERT_NE(shared, nullptr);
  std::atomic<int> wrong{0};

  // An even width: the drawn bitmap is the packed input, byte for byte.
  const auto drawsBack = [&](const uint8_t* packet, int32_t size, int32_t top) {
    std::vector<uint8_t> bitmap(kBitmapBytes * 2, 0xEE);
    SubBitmapInfo info{};
    info.rleData = packet + 53;
    info.bottomFieldStart = static_cast<int32_t>(test::ReadLe16(packet + 39));
    info.dataEnd = size - 53;
    info.width = kWidth;
    info.height = kHeight;
    for (uint8_t& flag : info.colorShown) flag = 1;
    info.bitmap = bitmap.data();
    info.top = top;
    info.bitmapWidth = kWidth;
    info.bitmapHeight = 2 * kHeight;
    GetSubBitmap(&info);
    const std::size_t offset = static_cast<std::size_t>(top) * kWidth / 2;
    return std::memcmp(bitmap.data() + offset, pixels.data(), kBitmapBytes) == 0 &&
           std::count(bitmap.begin(), bitmap.end(), 0xEE) ==
               static_cast<std::ptrdiff_t>(kBitmapBytes);
  };
  auto work = [&](int threadIndex) {
    for (int round = 0; round < 200; ++round) {
      const int32_t top = (threadIndex + round) % (kHeight + 1);
      if (threadIndex % 2 == 0) {
        if (!drawsBack(shared.get(), sharedSize, top)) ++wrong;
        continue;
      }
      int32_t size = 0;
      const PacketPtr own(xsub_encode2(pixels.data(), 0, 0, kWidth, kHeight, colors, 0, 1, &size));
      if (own == nullptr || size != sharedSize || !drawsBack(own.get(), size, top)) ++wrong;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(frame::HeapLiveBlockCount(), liveBefore + 1);  // the shared packet
}

}  // namespace
}  // namespace xsub
