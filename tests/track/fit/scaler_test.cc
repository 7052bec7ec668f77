#include "track/fit/scaler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>

namespace xsub::track {
namespace {

TEST(AlignedPlane, StartsAndStridesOnTheAlignment) {
  for (const int32_t width : {1, 63, 64, 65, 1921}) {
    const AlignedPlane plane(width, 3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plane.data()) % AlignedPlane::kPlaneAlignment, 0u)
        << width;
    EXPECT_EQ(static_cast<std::size_t>(plane.stride()) % AlignedPlane::kPlaneAlignment, 0u)
        << width;
    EXPECT_GE(plane.stride(), width);
    EXPECT_EQ(plane.Row(2)[width - 1], 0) << "a new plane is transparent";
  }
}

void Fill(AlignedPlane& plane, uint8_t value) {
  for (int32_t y = 0; y < plane.height(); ++y) {
    for (int32_t x = 0; x < plane.width(); ++x) plane.Row(y)[x] = value;
  }
}

TEST(ResizePlanes, KeepsAnEvenPlaneEvenAtEveryValue) {
  // No colour matrix or range is applied on the way: 0, 16, 235 and 255 come back as they went.
  for (const uint8_t value : {uint8_t{0}, uint8_t{16}, uint8_t{128}, uint8_t{235}, uint8_t{255}}) {
    std::array<AlignedPlane, 2> sources{AlignedPlane(330, 60), AlignedPlane(330, 60)};
    Fill(sources[0], value);
    Fill(sources[1], static_cast<uint8_t>(255 - value));
    std::array<AlignedPlane, 2> targets{AlignedPlane(220, 32), AlignedPlane(220, 32)};
    ResizePlanes(sources, targets);
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 220; ++x) {
        ASSERT_EQ(targets[0].Row(y)[x], value) << x << "," << y;
        ASSERT_EQ(targets[1].Row(y)[x], 255 - value) << x << "," << y;
      }
    }
  }
}

TEST(ResizePlanes, GivesTheSameBytesOnAnotherThread) {
  AlignedPlane source(200, 40);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 200; ++x)
      source.Row(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
  }
  const auto resize = [&source] {
    std::array<AlignedPlane, 1> target{AlignedPlane(75, 21)};
    ResizePlanes(std::span(&source, 1), target);
    return target;
  };
  const std::array<AlignedPlane, 1> here = resize();
  std::array<AlignedPlane, 1> there;
  std::thread([&] { there = resize(); }).join();
  for (int32_t y = 0; y < 21; ++y) {
    for (int32_t x = 0; x < 75; ++x) ASSERT_EQ(here[0].Row(y)[x], there[0].Row(y)[x]);
  }
}

}  // namespace
}  // namespace xsub::track
