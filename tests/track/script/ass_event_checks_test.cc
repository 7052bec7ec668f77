#include "track/script/ass_event_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "track/script/ass_event_lines.h"

namespace xsub::track {
namespace {

TEST(AssEventLines, FindsEachDialoguesLineAndFieldsByTheFormatLine) {
  const char script[] =
      "[Script Info]\r\nTitle: a, b\r\n\r\n[Events]\r\n"
      "Format: Layer, End, Start, Style, Text\r\n"
      "Comment: 0,0:00:00.00,0:00:01.00,Default,not an event\r\n"
      "Dialogue: 0, 0:00:02.00 ,0:00:01.00,Default,{\\i1}one, with a comma\r\n"
      "Dialogue: 0,0:00:04.00,0:00:03.00,Default,two\r\n"
      "Dialogue: 0,cut short\r\n";
  const std::vector<AssEventLine> lines = FindAssEventLines(script);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, 7);
  EXPECT_EQ(std::string_view(script).substr(lines[0].offset, 10), "Dialogue: ");
  EXPECT_EQ(lines[0].fields, 5u);
  EXPECT_EQ(lines[0].fieldsNamed, 5u);
  EXPECT_EQ(lines[0].start, "0:00:01.00");
  EXPECT_EQ(lines[0].end, "0:00:02.00");
  EXPECT_EQ(lines[0].text, "{\\i1}one, with a comma");
  EXPECT_EQ(lines[1].line, 8);
  EXPECT_EQ(lines[1].start, "0:00:03.00");
  EXPECT_EQ(lines[1].text, "two");
  EXPECT_EQ(lines[2].line, 9);
  EXPECT_EQ(lines[2].fields, 2u);
  EXPECT_EQ(lines[2].text, "");
}

TEST(AssEventLines, TakesTenFieldsWithoutAFormatLine) {
  const std::vector<AssEventLine> lines =
      FindAssEventLines("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a,b\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line, 2);
  EXPECT_EQ(lines[0].fields, 10u);
  EXPECT_EQ(lines[0].start, "0:00:01.00");
  EXPECT_EQ(lines[0].end, "0:00:02.00");
  EXPECT_EQ(lines[0].text, "a,b");
}

TEST(AssTime, IsFourWholeNumbersAsLibassScansThem) {
  const struct {
    const char* text;
    bool time;
  } cases[] = {
      {"0:00:01.50", true},  {"10:59:59.99", true}, {"0:0:1.5", true},
      {"-0:00:01.00", true},  // read, so that the event's start can be refused by name
      {"0:00:01.50x", true},  // libass stops after the fourth number
      {"0:00:0x.00", false}, {"0:00:01", false},    {"0:00:01,50", false},
      {"", false},           {"a:00:01.00", false}, {"0:00:01.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAssTime(c.text), c.time) << c.text;
}

TEST(AssEvents, TellEachFaultAtItsLineAndCommentTheLineOutWhenGoingOn) {
  const std::string head =
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
      "Text\n";
  const std::string good = "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Good\n";
  const struct {
    const char* name;
    std::string event;
    const char* problem;
    bool commented;  // out of the script in keep-going mode
  } cases[] = {
      {"a bad start", "Dialogue: 0,0:0x:03.00,0:00:04.00,Default,,0,0,0,,Bad\n",
       "in.ass:4: event 2: Start \"0:0x:03.00\" is not a time H:MM:SS.CC", true},
      {"a bad end", "Dialogue: 0,0:00:03.00,4s,Default,,0,0,0,,Bad\n",
       "in.ass:4: event 2: End \"4s\" is not a time H:MM:SS.CC", true},
      {"a line cut short", "Dialogue: 0,0:00:03.00,0:00:0",
       "in.ass:4: event 2: the Dialogue line holds 3 of the 10 fields its Format names", true},
      {"an unknown tag", "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\foo}Bad\n",
       "in.ass:4: event 2: unknown override tag \\foo", false},
  };
  for (const auto& c : cases) {
    std::string stopped = head + good + c.event;
    Report stopping;
    try {
      CheckAssEvents(stopped, "in.ass", stopping);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), c.problem) << c.name;
    }

    std::string script = head + good + c.event;
    Report going;
    going.keepGoing = true;
    const std::vector<Place> places = CheckAssEvents(script, "in.ass", going);
    ASSERT_EQ(going.problems.size(), 1u) << c.name;
    EXPECT_EQ(going.problems[0].Text(), c.problem) << c.name;
    const std::string event =
        c.commented ? "Comment: " + c.event.substr(std::string("Dialogue:").size()) : c.event;
    EXPECT_EQ(script, head + good + event) << c.name;
    ASSERT_EQ(places.size(), c.commented ? 1u : 2u) << c.name;
    EXPECT_EQ(places[0].line, 3) << c.name;
    EXPECT_EQ(places[0].event, 1) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
