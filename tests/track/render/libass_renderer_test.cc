// The renderer draws only the events it is told are shown, whatever the order libass keeps them
// in: the same layers as a renderer whose other events are timed out, and the script's own
// order for the events and their times after any number of frames.
#include "track/render/libass_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xsub::track {
namespace {

// Three events shown at once, each at a place of its own and on layers that cross the order of
// the script, so that a drawing of the wrong event or in the wrong order shows.
constexpr const char* kScript =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 180\n\n[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,"
    "0,0,1,1,0,2,10,10,10,1\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 1,0:00:00.00,0:00:05.00,Default,,0,0,0,,{\\pos(60,40)}first\n"
    "Dialogue: 0,0:00:00.00,0:00:05.00,Default,,0,0,0,,{\\pos(160,90)\\c&H0000FF&}second\n"
    "Dialogue: 2,0:00:00.00,0:00:05.00,Default,,0,0,0,,{\\pos(260,140)\\c&HFF0000&}third\n";

std::unique_ptr<AssRenderer> MakeRenderer() {
  AssRendererConfig config;
  config.frameWidth = 320;
  config.frameHeight = 180;
  return AssRenderer::Create(kScript, "three.ass", config);
}

// Each layer's place, size, colour and pixels, back to front.
std::string Describe(const std::vector<AlphaLayer>& layers) {
  std::string text;
  for (const AlphaLayer& layer : layers) {
    text += std::to_string(layer.left) + "," + std::to_string(layer.top) + " " +
            std::to_string(layer.width) + "x" + std::to_string(layer.height) + " #" +
            std::to_string(layer.color) + " ";
    uint64_t sum = 0;
    for (int32_t y = 0; y < layer.height; ++y) {
      for (int32_t x = 0; x < layer.width; ++x) {
        sum = sum * 31 +
              layer.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(layer.stride) +
                          static_cast<std::size_t>(x)];
      }
    }
    text += std::to_string(sum) + ";";
  }
  return text;
}

// What libass draws at 1 s when only the events of shown last into it.
std::string TimedOutOthers(const std::vector<uint32_t>& shown) {
  std::unique_ptr<AssRenderer> renderer = MakeRenderer();
  const std::vector<uint32_t> all = {0, 1, 2};
  for (const uint32_t event : all) {
    const bool kept = std::find(shown.begin(), shown.end(), event) != shown.end();
    renderer->SetEventTimes(event, 0, kept ? 5000 : 0);
  }
  return Describe(renderer->Render(1000, all, nullptr));
}

TEST(LibassRenderer, DrawsTheShownEventsAloneInAnyOrderOfFrames) {
  const std::vector<std::vector<uint32_t>> frames = {{0, 1, 2}, {2}, {0, 2}, {1},      {},
                                                     {1, 2},    {0}, {0, 1}, {0, 1, 2}};
  // One renderer through every frame, so that each starts from the order the one before left.
  std::unique_ptr<AssRenderer> renderer = MakeRenderer();
  for (const std::vector<uint32_t>& shown : frames) {
    std::string seen = Describe(renderer->Render(1000, shown, nullptr));
    EXPECT_EQ(seen, TimedOutOthers(shown)) << "frame of " << shown.size() << " events";
    EXPECT_EQ(seen.empty(), shown.empty());
  }
}

TEST(LibassRenderer, KeepsTheScriptsOrderOfEventsAfterFrames) {
  std::unique_ptr<AssRenderer> renderer = MakeRenderer();
  renderer->Render(1000, std::vector<uint32_t>{2}, nullptr);
  renderer->Render(1000, std::vector<uint32_t>{1, 2}, nullptr);
  const std::vector<ScriptEvent> events = renderer->Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].text, "{\\pos(60,40)}first");
  EXPECT_EQ(events[1].text, "{\\pos(160,90)\\c&H0000FF&}second");
  EXPECT_EQ(events[2].text, "{\\pos(260,140)\\c&HFF0000&}third");
  // Times set now reach the event named, not the one at its old place in libass's list.
  renderer->SetEventTimes(2, 0, 0);
  renderer->SetEventTimes(0, 2000, 1000);
  EXPECT_EQ(renderer->Events()[2].durationMs, 0);
  EXPECT_EQ(renderer->Events()[0].startMs, 2000);
  EXPECT_EQ(renderer->Events()[1].startMs, 0);
}

// Lines libass would take for events, however they start, and only those.
TEST(LibassRenderer, ScriptWithoutEventsKeepsAllButItsEvents) {
  EXPECT_EQ(ScriptWithoutEvents("[Events]\r\nFormat: Text\r\nDialogue: 0,a\r\n  dialogue: 1\n"
                                "\xef\xbb\xbf\tDialogue: 2\rComment: 3\nDialog: 4"),
            "[Events]\r\nFormat: Text\r\nComment: 3\nDialog: 4");
}

// A renderer handed the events a few at a time draws what the one that read them all draws,
// those it keeps held staying where they were.
TEST(LibassRenderer, HeldEventsDrawAsTheScriptsOwn) {
  std::unique_ptr<AssRenderer> full = MakeRenderer();
  const PackedEvents packed = full->Pack();
  ASSERT_EQ(packed.fields.size(), 3u);
  EXPECT_EQ(packed.fields[1].layer, 0);
  EXPECT_EQ(packed.chars.c_str() + packed.fields[2].text,
            std::string("{\\pos(260,140)\\c&HFF0000&}third"));
  AssRendererConfig config;
  config.frameWidth = 320;
  config.frameHeight = 180;
  std::unique_ptr<AssRenderer> held =
      AssRenderer::Create(ScriptWithoutEvents(kScript), "three.ass", config);
  const std::vector<std::vector<uint32_t>> frames = {{0, 1, 2}, {2}, {0, 2}, {1},      {},
                                                     {1, 2},    {0}, {0, 1}, {0, 1, 2}};
  for (const std::vector<uint32_t>& shown : frames) {
    held->Hold(shown, packed);
    EXPECT_EQ(Describe(held->Render(1000, shown, nullptr)),
              Describe(full->Render(1000, shown, nullptr)))
        << "frame of " << shown.size() << " events";
  }
}

}  // namespace
}  // namespace xsub::track
