// What a planned script keeps while its pictures are made: no libass reading of every event nor
// the script's text beside the packed events, however many jobs will draw it. Counted as the C
// heap counts it, libass's allocations with ours.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "track/render/prepared_script.h"
#include "track/render/script_rendering.h"

namespace xsub::track {
namespace {

#if defined(__GLIBC__)
std::size_t HeapInUse() { return mallinfo2().uordblks; }
#endif

TEST(ScriptPlanMemory, KeepsNoCopyOfEveryEventBesideThePlan) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "the C heap's count is glibc's";
#else
  // Tiny events that never overlap: each an interval of its own, as a hostile script has them.
  constexpr std::size_t kEvents = 20000;
  std::string text;
  for (std::size_t i = 0; i < kEvents; ++i) {
    const std::size_t ms = i * 40;
    char line[96];
    std::snprintf(line, sizeof line, "%zu\n00:%02zu:%02zu,%03zu --> 00:%02zu:%02zu,%03zu\na\n\n",
                  i + 1, ms / 60000, ms / 1000 % 60, ms % 1000, (ms + 20) / 60000,
                  (ms + 20) / 1000 % 60, (ms + 20) % 1000);
    text += line;
  }
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  RenderOptions options;
  options.frameWidth = 640;
  options.frameHeight = 360;
  Report report;
  const std::size_t before = HeapInUse();
  std::unique_ptr<PicturePlan> plan =
      ScriptPlan(PrepareBytes(bytes, "tiny.srt", ScriptFormat::kSubrip, options, report),
                 "tiny.srt", options, report);
  plan->Start(4);
  const std::size_t kept = HeapInUse() - before;
  ASSERT_EQ(plan->ItemCount(), kEvents);
  // The plan's own arrays and the packed events keep about 350 bytes an event; with a libass
  // reading of them all and the script's text beside them it was about 900.
  EXPECT_LT(kept / kEvents, 450u) << kept << " bytes kept for " << kEvents << " events";
#endif
}

}  // namespace
}  // namespace xsub::track
