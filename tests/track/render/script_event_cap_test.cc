// A script of more events than planning may hold is refused at the first one too many, in the
// file's own terms, before libass or the plan spends anything on them; a 64 MB file of tiny
// events would otherwise cost gigabytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "track/base/files.h"
#include "track/render/prepared_script.h"
#include "track/script/ass_event_lines.h"

namespace xsub::track {
namespace {

constexpr const char* kAssHead =
    "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// count events of one letter each, all at the same time.
std::string TinyEvents(ScriptFormat format, std::size_t count) {
  std::string text = format == ScriptFormat::kAss ? kAssHead : "";
  for (std::size_t i = 0; i < count; ++i) {
    text += format == ScriptFormat::kAss ? "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a\n"
                                         : "1\n00:00:01,000 --> 00:00:02,000\na\n\n";
  }
  return text;
}

TEST(ScriptEventCap, RefusesTheFirstEventPastIt) {
  const struct {
    ScriptFormat format;
    int32_t line;  // of the event one too many
  } cases[] = {{ScriptFormat::kAss, static_cast<int32_t>(kMaxScriptEvents) + 6},
               {ScriptFormat::kSubrip, static_cast<int32_t>(kMaxScriptEvents) * 4 + 1}};
  for (const auto& c : cases) {
    const std::string text = TinyEvents(c.format, kMaxScriptEvents + 1);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    RenderOptions options;
    options.frameWidth = 640;
    options.frameHeight = 360;
    Report report;
    try {
      PrepareBytes(bytes, "tiny", c.format, options, report);
      ADD_FAILURE() << "a script of one event too many was read";
    } catch (const TrackError& error) {
      EXPECT_EQ(error.problem().place.event, static_cast<int32_t>(kMaxScriptEvents) + 1);
      EXPECT_EQ(error.problem().place.line, c.line);
      EXPECT_NE(error.problem().message.find(std::to_string(kMaxScriptEvents)), std::string::npos)
          << error.problem().message;
    }
  }
}

// The lines are looked for no further than one past the most asked for.
TEST(ScriptEventCap, EventLinesStopOnePastTheMost) {
  const std::string text = TinyEvents(ScriptFormat::kAss, 5);
  EXPECT_EQ(FindAssEventLines(text, 2).size(), 3u);
  EXPECT_EQ(FindAssEventLines(text, 5).size(), 5u);
  EXPECT_EQ(FindAssEventLines(text).size(), 5u);
}

}  // namespace
}  // namespace xsub::track
