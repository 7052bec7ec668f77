// What the PGS reader holds while it reads: nothing of each segment or display set that shows
// no picture, so that a stream of millions of small segments costs no more than its bytes. The
// heap is counted by replacing the global allocation functions of this test program, which every
// other test then goes through too, unchanged but for the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "support/disc/pgs_writer.h"
#include "track/pgs/pgs_track.h"
#include "track/stream/disc_stream.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Each block carries its size before it, so that a delete without one knows what goes.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedAllocate(std::size_t size, std::nothrow_t) noexcept {
  auto* const raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (raw == nullptr) return nullptr;
  *reinterpret_cast<std::size_t*>(raw) = size;
  const std::size_t live = liveBytes.fetch_add(size) + size;
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return raw + kHeader;
}

void* CountedAllocate(std::size_t size) {
  void* const block = CountedAllocate(size, std::nothrow);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void CountedRelease(void* block) noexcept {
  if (block == nullptr) return;
  auto* const raw = static_cast<unsigned char*>(block) - kHeader;
  liveBytes.fetch_sub(*reinterpret_cast<std::size_t*>(raw));
  std::free(raw);
}

// The most bytes call holds at once beyond what was held before it.
std::size_t PeakBytesOf(const std::function<void()>& call) {
  const std::size_t before = liveBytes.load();
  peakBytes.store(before);
  call();
  return peakBytes.load() - before;
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* block) noexcept { CountedRelease(block); }
void operator delete[](void* block) noexcept { CountedRelease(block); }
void operator delete(void* block, std::size_t) noexcept { CountedRelease(block); }
void operator delete[](void* block, std::size_t) noexcept { CountedRelease(block); }
// Every form that a sanitizer would otherwise answer on its own, which could not free ours.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocate(size, std::nothrow);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocate(size, std::nothrow);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { CountedRelease(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { CountedRelease(block); }

namespace xsub::track {
namespace {

using xsub::testing::PgsWriter;

TEST(PgsMemory, HoldsNothingOfTheSegmentsAndSetsThatShowNoPicture) {
  const struct {
    const char* name;
    std::function<void(PgsWriter&)> write;  // after a picture at 1 s
  } cases[] = {
      {"100,000 empty palette definitions in one set",
       [](PgsWriter& w) {
         w.Composition(180000, 1920, 1080, xsub::testing::kPgsNormal, false, 0, {});
         for (int i = 0; i < 100000; ++i) w.Palette(180000, 0, {});
         w.End(180000);
       }},
      {"50,000 sets that clear the screen",
       [](PgsWriter& w) {
         for (int i = 0; i < 50000; ++i) {
           w.Composition(180000, 1920, 1080, xsub::testing::kPgsNormal, false, 0, {});
           w.End(180000);
         }
       }},
  };
  for (const auto& c : cases) {
    PgsWriter writer;
    writer.EpochWith(90000, 1920, 1080, {{1, 235, 128, 128, 255}},
                     {{10, 10, 4, 2, std::vector<uint8_t>(8, 1)}});
    c.write(writer);
    auto stream = std::make_shared<const std::vector<uint8_t>>(writer.bytes());
    std::size_t pictures = 0;
    const std::size_t peak = PeakBytesOf([&] {
      Report report;
      pictures = ReadPgsStream(*stream, "in.sup", {}, {}, report, stream).pictures.size();
    });
    EXPECT_EQ(pictures, 1u) << c.name;
    // A few kilobytes of state, against the stream's 1.5 MB and more.
    EXPECT_LT(peak, std::size_t{64} << 10) << c.name << ": " << stream->size() << " bytes held";
  }
}

// Read a piece at a time, as a file is, a stream of many megabytes costs one piece of it.
TEST(PgsMemory, HoldsOnePieceOfAStreamReadInPieces) {
  PgsWriter writer;
  writer.EpochWith(90000, 1920, 1080, {{1, 235, 128, 128, 255}},
                   {{10, 10, 4, 2, std::vector<uint8_t>(8, 1)}});
  writer.Composition(180000, 1920, 1080, xsub::testing::kPgsNormal, false, 0, {});
  for (int i = 0; i < 300000; ++i) writer.Palette(180000, 0, {});
  writer.End(180000);
  const std::vector<uint8_t>& stream = writer.bytes();
  std::size_t at = 0;
  std::size_t pictures = 0;
  const std::size_t peak = PeakBytesOf([&] {
    Report report;
    pictures = ReadPgsPieces(
                   [&](uint8_t* out, std::size_t count) {
                     const std::size_t give = std::min(count, stream.size() - at);
                     std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), give, out);
                     at += give;
                     return give;
                   },
                   "in.sup", {}, {}, report)
                   .pictures.size();
  });
  EXPECT_EQ(pictures, 1u);
  EXPECT_LT(peak, (std::size_t{1} << 20) + (std::size_t{64} << 10))
      << stream.size() << " bytes read";
}

// A fade's steps, one palette entry each, are pictures of a few bytes of stream: each holds its
// plan and the entry it changes, not a palette of its own.
TEST(PgsMemory, HoldsAFewHundredBytesAPictureOfAFade) {
  constexpr uint32_t kSteps = 10000;
  PgsWriter writer;
  writer.EpochWith(90000, 1920, 1080, {{1, 235, 128, 128, 255}},
                   {{10, 10, 4, 2, std::vector<uint8_t>(8, 1)}});
  for (uint32_t step = 1; step <= kSteps; ++step) {
    const uint32_t pts = 90000 + step * 900;
    writer.Composition(pts, 1920, 1080, xsub::testing::kPgsNormal, true, 0, {});
    writer.Palette(pts, 0, {{1, 235, 128, 128, static_cast<uint8_t>(1 + step % 255)}});
    writer.End(pts);
  }
  auto stream = std::make_shared<const std::vector<uint8_t>>(writer.bytes());
  std::size_t pictures = 0;
  const std::size_t peak = PeakBytesOf([&] {
    Report report;
    pictures = ReadPgsStream(*stream, "in.sup", {}, {}, report, stream).pictures.size();
  });
  ASSERT_EQ(pictures, kSteps + 1);
  EXPECT_LT(peak / pictures, 640u) << peak << " bytes for " << pictures << " pictures";
}

}  // namespace
}  // namespace xsub::track
