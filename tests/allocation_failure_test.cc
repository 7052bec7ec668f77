// The encoders when the heap cannot supply a block: whichever request fails, the call returns
// null, stores 0 as the size, and gives back every block it had taken. The heap's source is
// swapped for one that fails on a chosen request and keeps its own count of blocks outstanding,
// so a leak shows even where the heap's registry would not see it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "frame/heap.h"
#include "support/test_util.h"
#include "support/worked_example.h"
#include "xsub.h"

namespace xsub {
namespace {

using test::Bytes;
using test::FromHex;
using test::PacketPtr;

// Counts every request (allocation or resize) and fails request number failAt, counted from 1,
// or, with failFromThenOn, that one and every later one.
struct FailingSource {
  static inline std::mutex lock;
  static inline int requests = 0;
  static inline int failAt = 0;
  static inline bool failFromThenOn = false;
  static inline long outstanding = 0;  // blocks taken from the C heap and not given back

  static bool ShouldFail() {
    ++requests;
    return failFromThenOn ? requests >= failAt : requests == failAt;
  }
  static void* Allocate(std::size_t size) {
    const std::lock_guard<std::mutex> guard(lock);
    if (ShouldFail()) return nullptr;
    void* const block = std::malloc(size);
    if (block != nullptr) ++outstanding;
    return block;
  }
  // As realloc: on failure the block stays where it was, unchanged and still owned.
  static void* Resize(void* block, std::size_t size) {
    const std::lock_guard<std::mutex> guard(lock);
    if (ShouldFail()) return nullptr;
    return std::realloc(block, size);
  }
  static void Release(void* block) {
    const std::lock_guard<std::mutex> guard(lock);
    if (block != nullptr) --outstanding;
    std::free(block);
  }
  static constexpr frame::BlockSource kSource = {Allocate, Resize, Release};

  static void Arm(int failAtRequest, bool persistent) {
    const std::lock_guard<std::mutex> guard(lock);
    requests = 0;
    failAt = failAtRequest;
    failFromThenOn = persistent;
    outstanding = 0;
  }
};

// Installs the failing source for one test and restores the default one afterwards.
class AllocationFailure : public ::testing::Test {
 protected:
  void SetUp() override { frame::SetBlockSourceForTesting(&FailingSource::kSource); }
  void TearDown() override { frame::SetBlockSourceForTesting(nullptr); }
};

struct EncodeCase {
  const char* name;
  bool oneColor;
  Bytes pixels;
  int32_t width;
  int32_t height;
  int32_t expectedSize;  // when nothing fails
};

// Geometries that take different paths through the encoder: the worked example, an odd width
// whose lines start in a low nibble, a header-only packet, and a wide bitmap whose working
// block is large enough to be placed differently by the C heap.
std::vector<EncodeCase> Cases() {
  return {
      {"the worked example, three colours", false, test::worked::Pixels(), 4, 2, 56},
      {"the same bitmap, one colour", true, test::worked::Pixels(), 4, 2, 56},
      {"odd width and height", false, FromHex("12 31 23 12 31 23 10"), 5, 3, 59},
      {"a height of 1 gives the header alone", false, FromHex("12"), 2, 1, 53},
      {"a width of 0 gives the header alone", true, Bytes{}, 0, 4, 53},
      // 1000 pixels of 1 2 1 2 ... a line: 500 bytes a line, 50 lines a field.
      {"a wide bitmap of alternating pixels", false, Bytes(1000 * 100 / 2, 0x12), 1000, 100,
       53 + 2 * 50 * 500},
  };
}

uint8_t* Encode(const EncodeCase& c, int32_t* size) {
  using namespace test::worked;
  return c.oneColor ? xsub_encode(c.pixels.data(), kLeft, kTop, c.width, c.height, kColors[0],
                                  kColors[1], kColors[2], kStartMs, kEndMs, size)
                    : xsub_encode2(c.pixels.data(), kLeft, kTop, c.width, c.height, kColors,
                                   kStartMs, kEndMs, size);
}

// Fails the first request, then the second, and so on, until a call makes no request that
// fails: every call before that one must fail cleanly, and that one must give the full packet.
void CheckEveryFailurePoint(const EncodeCase& c, bool persistent) {
  const std::string label = std::string(c.name) + (persistent ? ", heap stays empty" : "");
  for (int failAt = 1;; ++failAt) {
    ASSERT_LT(failAt, 100) << label << ": the encoder never stops asking for blocks";
    const std::size_t liveBefore = frame::HeapLiveBlockCount();
    FailingSource::Arm(failAt, persistent);
    int32_t size = -1;
    uint8_t* const packet = Encode(c, &size);
    const int requestsMade = FailingSource::requests;
    if (requestsMade < failAt) {  // nothing failed: the encoder made every block it needed
      ASSERT_NE(packet, nullptr) << label;
      EXPECT_EQ(size, c.expectedSize) << label;
      EXPECT_EQ(frame::HeapLiveBlockCount(), liveBefore + 1) << label;
      freemem(packet);
      EXPECT_EQ(FailingSource::outstanding, 0) << label;
      EXPECT_GE(requestsMade, 1) << label << ": the packet did not come from the heap";
      return;
    }
    EXPECT_EQ(packet, nullptr) << label << ", request " << failAt << " failed";
    EXPECT_EQ(size, 0) << label << ", request " << failAt << " failed";
    EXPECT_EQ(frame::HeapLiveBlockCount(), liveBefore) << label << ", request " << failAt;
    EXPECT_EQ(FailingSource::outstanding, 0) << label << ", request " << failAt << " leaked";
    freemem(packet);
  }
}

TEST_F(AllocationFailure, EveryEncoderCallFailsCleanlyWhicheverRequestFails) {
  for (const EncodeCase& c : Cases()) CheckEveryFailurePoint(c, /*persistent=*/false);
}

TEST_F(AllocationFailure, EveryEncoderCallFailsCleanlyWhenTheHeapStaysEmpty) {
  for (const EncodeCase& c : Cases()) CheckEveryFailurePoint(c, /*persistent=*/true);
}

// A failure leaves nothing behind that would spoil the next call.
TEST_F(AllocationFailure, TheNextCallAfterAFailureGivesTheRightPacket) {
  const EncodeCase worked = Cases()[0];
  FailingSource::Arm(1, /*persistent=*/false);
  int32_t size = -1;
  EXPECT_EQ(Encode(worked, &size), nullptr);
  const PacketPtr packet(Encode(worked, &size));
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(test::ToHex(packet.get() + 53, 3), test::worked::kFieldsHex);
  EXPECT_EQ(size, 56);
}

}  // namespace
}  // namespace xsub
