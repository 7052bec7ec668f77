#include "track/script/ass_script_builder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "track/script/subrip_parser.h"

namespace xsub::track {
namespace {

// The script's lines as libass splits them: at CR as at LF.
std::vector<std::string> ScriptLines(std::string_view script) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= script.size()) {
    const std::size_t end = std::min(script.find_first_of("\r\n", at), script.size());
    lines.emplace_back(script.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::size_t CountStarting(const std::vector<std::string>& lines, std::string_view start) {
  std::size_t count = 0;
  for (const std::string& line : lines) count += line.starts_with(start) ? 1 : 0;
  return count;
}

TEST(AssScriptBuilder, SubripTextCanOnlyBeEventText) {
  const struct {
    const char* name;
    const char* srt;
  } attacks[] = {
      {"sections and sizes after bare CRs",
       "1\n00:00:01,000 --> 00:00:02,000\nx\r[Script Info]\rPlayResX: 1\rPlayResY: 1\r"
       "[V4+ Styles]\rStyle: Default,DejaVu Sans,900,&H00FFFFFF\r[Events]\r"
       "Dialogue: 0,0:00:00.00,0:09:00.00,Default,,0,0,0,,more\n"},
      {"a style that restyles the next event",
       "1\n00:00:01,000 --> 00:00:02,000\nA\rStyle: Default,DejaVu Sans,500,&H000000FF\n\n"
       "2\n00:00:03,000 --> 00:00:04,000\nB\n"},
      {"references and braces that spell a section",
       "1\n00:00:01,000 --> 00:00:02,000\n&#13;[Script Info]&#10;{\\r}\\N{PlayResX: 1}\n"},
  };
  for (const auto& attack : attacks) {
    Report report;
    const std::vector<SubripEvent> events = ParseSubrip(attack.srt, "x.srt", report);
    const std::vector<std::string> lines =
        ScriptLines(BuildAssScript(events, SubripStyle{}, 1920, 1080, "x.srt"));
    EXPECT_EQ(CountStarting(lines, "["), 3u) << attack.name;
    EXPECT_EQ(CountStarting(lines, "Style:"), 1u) << attack.name;
    EXPECT_EQ(CountStarting(lines, "PlayResX:"), 1u) << attack.name;
    EXPECT_EQ(CountStarting(lines, "PlayResY:"), 1u) << attack.name;
    EXPECT_EQ(CountStarting(lines, "Dialogue:"), events.size()) << attack.name;
  }
}

TEST(AssScriptBuilder, RefusesEventTextWithAControlCharacter) {
  for (const char* text : {"a\rb", "a\nb", "a\x01"}) {
    const std::vector<SubripEvent> events = {{3, 9, 0, 1000, text}};
    try {
      BuildAssScript(events, SubripStyle{}, 1920, 1080, "x.srt");
      ADD_FAILURE() << "no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(),
                   "x.srt:9: event 3: a control character in the text cannot go into the script");
    }
  }
}

// The library holds the style's ranges, which the tool's options and the Python module take
// from it: each end is taken, a step past it is refused naming the member.
TEST(AssScriptBuilder, ChecksEveryNumberOfTheStyleAgainstItsRange) {
  const struct {
    const char* name;
    double SubripStyle::*member;
    StyleRange range;
  } cases[] = {
      {"font size", &SubripStyle::fontSize, kFontSizeRange},
      {"outline", &SubripStyle::outline, kOutlineRange},
      {"shadow", &SubripStyle::shadow, kOutlineRange},
      {"left margin", &SubripStyle::marginLeft, kMarginRange},
      {"right margin", &SubripStyle::marginRight, kMarginRange},
      {"vertical margin", &SubripStyle::marginVertical, kMarginRange},
  };
  for (const auto& c : cases) {
    for (const double taken : {c.range.least, c.range.most}) {
      SubripStyle style;
      style.*c.member = taken;
      EXPECT_NO_THROW(CheckStyle(style, "s.srt")) << c.name << " " << taken;
    }
    for (const double refused :
         {c.range.least - 0.5, c.range.most + 0.5, std::numeric_limits<double>::quiet_NaN()}) {
      SubripStyle style;
      style.*c.member = refused;
      try {
        CheckStyle(style, "s.srt");
        ADD_FAILURE() << c.name << " " << refused << ": taken";
      } catch (const TrackError& error) {
        EXPECT_EQ(std::string(error.what()).rfind(std::string("s.srt: the style's ") + c.name, 0),
                  0u)
            << error.what();
      }
    }
  }
  SubripStyle defaults;
  EXPECT_NO_THROW(CheckStyle(defaults, "s.srt"));
  defaults.fontName = "";
  EXPECT_THROW(CheckStyle(defaults, "s.srt"), TrackError);
}

}  // namespace
}  // namespace xsub::track
