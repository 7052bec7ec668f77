#include "track/script/subrip_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace xsub::track {
namespace {

using namespace std::string_view_literals;

TEST(SubripTime, ReadsHoursMinutesSecondsAndAFraction) {
  const struct {
    const char* text;
    std::optional<uint64_t> ms;
  } cases[] = {
      {"00:00:00,000", 0},
      {"01:02:03,456", 3723456},
      {"00:00:01.250", 1250},  // a dot, as some writers put it
      {"00:00:01,5", 1500},    // a fraction of one digit is tenths
      {"00:00:01,05", 1050},
      {"100:00:00,000", 360000000},  // read, so that the caller can refuse it by name
      {"0:00:02,000", 2000},
      {"00:60:00,000", std::nullopt},
      {"00:00:60,000", std::nullopt},
      {"00:00:01", std::nullopt},
      {"00:00:01,0000", std::nullopt},
      {"00:0:01,000", std::nullopt},
      {"aa:00:01,000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSubripTime(c.text), c.ms) << c.text;
}

TEST(SubripMarkup, BecomesOverrideTagsAndKeepsOtherTextAsItIs) {
  const struct {
    const char* name;
    const char* srt;
    const char* ass;
  } cases[] = {
      {"plain text", "Hello", "Hello"},
      {"lines join with a hard break", "one\ntwo", "one\\Ntwo"},
      {"italics", "<i>so</i> what", "{\\i1}so{\\i0} what"},
      {"bold, underline, strike, any case", "<B>a</B><u>b</u><s>c</s>",
       "{\\b1}a{\\b0}{\\u1}b{\\u0}{\\s1}c{\\s0}"},
      {"a font colour, blue first in ASS", "<font color=\"#FF8000\">x</font>",
       "{\\c&H0080FF&}x{\\c}"},
      {"a named colour without quotes", "<font color=yellow>x</font>", "{\\c&H00FFFF&}x{\\c}"},
      {"nested colours restore the outer one",
       "<font color=\"#FF0000\">a<font color=\"#0000FF\">b</font>c</font>",
       "{\\c&H0000FF&}a{\\c&HFF0000&}b{\\c&H0000FF&}c{\\c}"},
      {"a font face alone changes nothing", "<font face=\"Serif\">x</font>", "x{\\c}"},
      {"a lone < stays text", "a < b", "a < b"},
      {"a < before a digit stays text", "1<2", "1<2"},
      {"braces stay characters", "{laughs}", "\\{laughs\\}"},
      {"backslashes do not make escapes", "C:\\N", "C:\\\xE2\x81\xA0N"},
      {"an override block passes through", "{\\an8}Top", "{\\an8}Top"},
  };
  for (const auto& c : cases) {
    const MarkupResult result = SubripMarkupToAss(c.srt);
    EXPECT_FALSE(result.error) << c.name;
    EXPECT_EQ(result.assText, c.ass) << c.name;
  }
}

TEST(SubripMarkup, StrictRefusesUnknownTagsAndColours) {
  const struct {
    const char* srt;
    const char* message;
  } cases[] = {
      {"<blink>x</blink>", "unknown tag <blink>"},
      {"x</span>", "unknown tag <span>"},
      {"<font color=\"#12345\">x</font>", "unknown colour \"#12345\" in <font>"},
  };
  for (const auto& c : cases) {
    const MarkupResult result = SubripMarkupToAss(c.srt, true);
    ASSERT_TRUE(result.error) << c.srt;
    EXPECT_EQ(result.error->message, c.message) << c.srt;
  }
}

std::vector<SubripEvent> Parse(const std::string& text, Report& report) {
  return ParseSubrip(text, "film.srt", report);
}

TEST(SubripParser, ReadsBlocksWithCrlfAndWithoutAFinalBlankLine) {
  Report report;
  const std::vector<SubripEvent> events = Parse(
      "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\nthere\r\n\r\n"
      "2\r\n00:00:03,000 --> 00:00:04,000 X1:10 X2:20 Y1:5 Y2:9\r\n<i>Bye</i>",
      report);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].number, 1);
  EXPECT_EQ(events[0].line, 2);
  EXPECT_EQ(events[0].startMs, 1000u);
  EXPECT_EQ(events[0].endMs, 2500u);
  EXPECT_EQ(events[0].assText, "Hello\\Nthere");
  EXPECT_EQ(events[1].line, 7);
  EXPECT_EQ(events[1].startMs, 3000u);
  EXPECT_EQ(events[1].assText, "{\\i1}Bye{\\i0}");
  EXPECT_TRUE(report.problems.empty());
}

TEST(SubripParser, TakesBlocksWithoutIndexAndExtraBlankLines) {
  Report report;
  const std::vector<SubripEvent> events = Parse(
      "\n\n00:00:01,000 --> 00:00:02,000\nA\n\n\n\n7\n00:00:05,000 --> 00:00:06,000\nB\n", report);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].line, 3);
  EXPECT_EQ(events[1].number, 2);  // its place in the file, not its index line
  EXPECT_EQ(events[1].line, 9);
}

TEST(SubripParser, NamesTheEventAndLineOfEachFault) {
  const struct {
    const char* name;
    std::string_view text;
    const char* message;
  } cases[] = {
      {"a bad timecode",
       "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:0x,000 --> 00:00:04,000\nB\n",
       "film.srt:6: event 2: expected a timing line \"00:00:01,000 --> 00:00:02,000\", found "
       "\"00:00:0x,000 --> 00:00:04,000\""},
      {"an end before its start", "1\n00:00:05,000 --> 00:00:04,000\nA\n",
       "film.srt:2: event 1: the end comes before the start"},
      {"100 hours", "1\n99:59:59,999 --> 100:00:00,000\nA\n",
       "film.srt:2: event 1: a time of 100 hours or more; packets hold times up to 99:59:59.999"},
      {"a NUL in the text, at its line", "1\n00:00:01,000 --> 00:00:02,000\nA\nB\0C\n"sv,
       "film.srt:4: event 1: a NUL byte, which no text holds (UTF-16 without its byte-order "
       "mark?); save the file as UTF-8"},
      {"a NUL in the timing line", "1\n00:00:01,000 -->\0 00:00:02,000\nA\n"sv,
       "film.srt:2: event 1: a NUL byte, which no text holds (UTF-16 without its byte-order "
       "mark?); save the file as UTF-8"},
      {"garbage", "\x7f\x45LF\x01\x02",
       "film.srt:1: event 1: expected a timing line "
       "\"00:00:01,000 --> 00:00:02,000\", found \"?ELF??\""},
      {"a file cut inside its timing line", "1\n00:00:01,000 --> 00:0",
       "film.srt:2: event 1: expected a timing line \"00:00:01,000 --> 00:00:02,000\", found "
       "\"00:00:01,000 --> 00:0\""},
  };
  for (const auto& c : cases) {
    Report report;
    try {
      Parse(std::string(c.text), report);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
}

TEST(SubripParser, KeepsGoingPastBadBlocksWhenAsked) {
  Report report;
  report.keepGoing = true;
  const std::vector<SubripEvent> events = Parse(
      "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\nnot a time\nB\nB2\n\n"
      "3\n00:00:09,000 --> 00:00:08,000\nC\n\n4\n00:00:10,000 --> 00:00:11,000\nD\n",
      report);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].assText, "A");
  EXPECT_EQ(events[1].assText, "D");
  EXPECT_EQ(events[1].number, 4);
  ASSERT_EQ(report.problems.size(), 2u);
  EXPECT_EQ(report.problems[0].place.line, 6);
  EXPECT_EQ(report.problems[1].place.event, 3);
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(SubripParser, StopsAtTheFirstLineOfALargeFileOfGarbage) {
  // Eight megabytes of bytes that are no script, newlines among them.
  std::string garbage(8 << 20, '\0');
  uint32_t seed = 1;
  for (char& c : garbage) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  garbage[0] = 'x';
  Report report;
  try {
    ParseSubrip(garbage, "big.srt", report);
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_EQ(error.problem().place.line, 1);
    EXPECT_EQ(error.problem().place.event, 1);
  }
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(SubripParser, EndsLinesAtACarriageReturnAlone) {
  Report report;
  const std::vector<SubripEvent> events =
      ParseSubrip("1\r00:00:01,000 --> 00:00:02,000\rA\rB\r\r2\r00:00:03,000 --> 00:00:04,000\rC\r",
                  "mac.srt", report);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].assText, "A\\NB");
  EXPECT_EQ(events[1].line, 7);
  EXPECT_EQ(events[1].assText, "C");
}

TEST(SubripParser, KeepsScriptLinesInTheTextAsText) {
  Report report;
  const std::vector<SubripEvent> events =
      ParseSubrip("1\n00:00:01,000 --> 00:00:02,000\nHi\r[Script Info]\rPlayResX: 1\rPlayResY: 1\n",
                  "x.srt", report);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].assText, "Hi\\N[Script Info]\\NPlayResX: 1\\NPlayResY: 1");
}

TEST(SubripParser, NotesEachTagLeftOutOnceAtItsFirstTextLine) {
  Report report;
  const std::vector<SubripEvent> events = ParseSubrip(
      "1\n00:00:01,000 --> 00:00:02,000\nplain\n<span>A</span>\n\n"
      "2\n00:00:03,000 --> 00:00:04,000\n<span>B</span><c.x>C</c>\n",
      "film.srt", report);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].assText, "plain\\NA");
  EXPECT_EQ(events[1].assText, "BC");
  const std::vector<std::string> notes = {
      "film.srt:4: event 1: tag <span> is not drawn: left out here and wherever else it is",
      "film.srt:8: event 2: tag <c> is not drawn: left out here and wherever else it is",
  };
  EXPECT_EQ(report.notes, notes);
  EXPECT_TRUE(report.problems.empty());
}

TEST(SubripParser, StrictMarkupFailsTheEventAtItsTextLine) {
  const std::string text =
      "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
      "2\n00:00:03,000 --> 00:00:04,000\nfirst\n<br>then <span>B</span>\n\n"
      "3\n00:00:05,000 --> 00:00:06,000\nC\n";
  Report report;
  report.keepGoing = true;
  const std::vector<SubripEvent> events =
      ParseSubrip(text, "film.srt", report, SubripReadOptions{true});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].assText, "C");
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].Text(), "film.srt:8: event 2: unknown tag <span>");
}

}  // namespace
}  // namespace xsub::track
