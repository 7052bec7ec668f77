#include "track/script/subrip_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xsub::track {
namespace {

// U+2060, which keeps a backslash of the text from starting an escape.
#define WJ "\xE2\x81\xA0"

TEST(SubripMarkup, DrawsWhatFilesInTheWildCarry) {
  const struct {
    const char* name;
    const char* srt;
    const char* ass;
  } cases[] = {
      {"a line break tag", "one<br>two<br/>three<BR />four", "one\\Ntwo\\Nthree\\Nfour"},
      {"a span is left out, its text kept", "<span style=\"color:red\">a</span>b", "ab"},
      {"a class tag is left out", "<c.yellow>x</c>", "x"},
      {"a voice tag is left out", "<v Bob>hi</v>", "hi"},
      {"named references", "&amp; &lt;i&gt; &quot;q&quot; &apos;", "& <i> \"q\" '"},
      {"a non-breaking space", "a&nbsp;b",
       "a\xC2\xA0"
       "b"},
      {"numeric references", "&#38;&#x26;&#X26;&#233;&#x1F600;", "&&&\xC3\xA9\xF0\x9F\x98\x80"},
      {"a reference to a brace stays a character", "&#123;\\an8&#125;", "\\{\\" WJ "an8\\}"},
      {"a reference to a backslash makes no escape", "&#92;N", "\\" WJ "N"},
      {"a reference to a control character stays as written", "&#13;&#0;&#x85;", "&#13;&#0;&#x85;"},
      {"a reference to a surrogate or past Unicode stays", "&#xD800;&#x110000;",
       "&#xD800;&#x110000;"},
      {"an unknown name stays", "&bogus; &amp", "&bogus; &amp"},
      {"a top position code", "{\\an8}Top", "{\\an8}Top"},
      {"each numpad position", "{\\an1}{\\an5}{\\an9}", "{\\an1}{\\an5}{\\an9}"},
      {"the older codes as numpad ones", "{\\a1}{\\a3}{\\a5}{\\a6}{\\a7}{\\a9}{\\a10}{\\a11}",
       "{\\an1}{\\an3}{\\an7}{\\an8}{\\an9}{\\an4}{\\an5}{\\an6}"},
      {"switches in a block", "{\\i1}a{\\i0}{\\b1\\u1\\s1}", "{\\i1}a{\\i0}{\\b1\\u1\\s1}"},
      {"a text colour", "{\\c&H00FFFF&}a{\\1c&hff}b", "{\\c&H00FFFF&}a{\\1c&hff}b"},
      {"a colour that is none is left out", "{\\c&HXYZ&}{\\c&H1234567&}{\\c}a", "a"},
      {"other override tags are left out", "{\\fs100000}{\\fscx9000\\p1}big", "big"},
      {"a block keeps its known tags only", "{\\an8\\pos(1,2)\\i1}x", "{\\an8\\i1}x"},
      {"out-of-range codes are left out", "{\\an0}{\\an10}{\\a4}{\\b700}x", "x"},
      {"a block without a tag stays text", "{\\}", "\\{\\" WJ "\\}"},
      {"a block across lines stays text", "{\\an8\n}", "\\{\\" WJ "an8\\N\\}"},
      {"a tab becomes a space", "a\tb", "a b"},
      {"control characters are dropped",
       "a\x01\x1F\x7F"
       "b",
       "ab"},
  };
  for (const auto& c : cases) {
    const MarkupResult result = SubripMarkupToAss(c.srt);
    EXPECT_FALSE(result.error) << c.name;
    EXPECT_EQ(result.assText, c.ass) << c.name;
  }
}

TEST(SubripMarkup, ListsWhatItLeavesOutWithItsLine) {
  const MarkupResult result =
      SubripMarkupToAss("<span>a</span>\n<c.x>b</c>\n{\\fs20}<font color=\"nope\">c</font>");
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"tag <span>", 0}, {"tag <span>", 0},          {"tag <c>", 1},
      {"tag <c>", 1},    {"override tag {\\fs}", 2}, {"colour \"nope\" in <font>", 2},
  };
  ASSERT_EQ(result.skipped.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(result.skipped[i].what, expected[i].first) << i;
    EXPECT_EQ(result.skipped[i].lineOffset, expected[i].second) << i;
  }
  EXPECT_EQ(result.assText, "a\\Nb\\Nc{\\c}");
}

TEST(SubripMarkup, StrictRefusesWhatIsNotDrawnAtItsLine) {
  const struct {
    const char* srt;
    const char* error;
    int32_t lineOffset;
  } cases[] = {
      {"<span>a</span>", "unknown tag <span>", 0},
      {"fine\nalso fine\n{\\fs20}x", "unknown override tag {\\fs}", 2},
      {"a\n<c.x>b</c>", "unknown tag <c>", 1},
  };
  for (const auto& c : cases) {
    const MarkupResult result = SubripMarkupToAss(c.srt, true, {"film.srt", 4, 10});
    ASSERT_TRUE(result.error) << c.srt;
    EXPECT_EQ(result.error->message, c.error) << c.srt;
    EXPECT_EQ(result.error->place.line, 10 + c.lineOffset) << c.srt;
    EXPECT_EQ(result.error->place.event, 4) << c.srt;
    EXPECT_TRUE(result.skipped.empty()) << c.srt;
  }
  // What is drawn is drawn in strict mode too.
  const MarkupResult drawn = SubripMarkupToAss("{\\an8}a<br>&amp;", true);
  EXPECT_FALSE(drawn.error);
  EXPECT_EQ(drawn.assText, "{\\an8}a\\N&");
}

}  // namespace
}  // namespace xsub::track
