#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace xsub::common {
namespace {

TEST(CommonText, ReadsHexDigitsOfEitherCaseAndNothingElse) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
               {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {' ', -1}};
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << c.c;
  EXPECT_TRUE(IsDigit('0'));
  EXPECT_TRUE(IsDigit('9'));
  EXPECT_FALSE(IsDigit('a'));
  EXPECT_FALSE(IsDigit('\xB2'));  // a superscript two in Latin-1 is not a digit
}

TEST(CommonText, TrimsTheBlanksAskedFor) {
  const struct {
    std::string_view text;
    std::string_view blanks;
    std::string_view trimmed;
  } cases[] = {
      {"  a b\t", " \t", "a b"},
      {"\r\n a \r\n", " \t", "\r\n a \r\n"},
      {"\r\n a \r\n", " \t\r\n", "a"},
      {" \t ", " \t", ""},
      {"", " \t", ""},
      {"x", " \t", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trim(c.text, c.blanks), c.trimmed) << c.text;
  EXPECT_EQ(Trim("\t a \t"), "a");
}

// Case is ASCII's alone: bytes of UTF-8 or Latin-1 letters pass as they are, whatever the locale.
TEST(CommonText, FoldsCaseInAsciiAlone) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"On", "on", true},   {"BANNER;", "banner;", true},
      {"@[", "`{", false},  {"\xC9t\xE9", "\xE9t\xE9", false},
      {"en", "eng", false}, {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualsCaseBlind(c.a, c.b), c.equal) << c.a << " " << c.b;
  EXPECT_EQ(AsciiLower("Dialogue: \xC9Z@["), "dialogue: \xC9z@[");
  EXPECT_EQ(AsciiUpper('s'), 'S');
  EXPECT_EQ(AsciiUpper('{'), '{');
  EXPECT_TRUE(StartsWithCaseBlind("Scroll up;1", "scroll"));
  EXPECT_FALSE(StartsWithCaseBlind("Scrol", "scroll"));
  EXPECT_EQ(LowerExtension("film.IDX"), ".idx");
  EXPECT_EQ(LowerExtension("dir.SUP/film"), "");
  EXPECT_EQ(LowerExtension("film.Tar.XML"), ".xml");
}

TEST(CommonText, TellsUtf8FromWhatOnlyLooksLikeIt) {
  const struct {
    const char* name;
    std::string_view text;
    bool valid;
  } cases[] = {
      {"ASCII", "abc", true},
      {"empty", "", true},
      {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
      {"the last code point", "\xF4\x8F\xBF\xBF", true},
      {"a lone continuation byte", "\x80", false},
      {"a sequence cut short", "\xE4\xB8", false},
      {"an overlong slash", "\xC0\xAF", false},
      {"an overlong three-byte form", "\xE0\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a Latin-1 byte", "caf\xE9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
}

TEST(CommonText, MeasuresOneSequenceAndItsCodePoint) {
  const struct {
    std::string_view text;
    std::size_t length;
    uint32_t codePoint;
  } cases[] = {
      {"A", 1, 0x41},
      {"\xC3\xA9z", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x8E\xAC", 4, 0x1F3AC},
      {"\xC3", 0, 0},
  };
  for (const auto& c : cases) {
    uint32_t codePoint = 0;
    EXPECT_EQ(Utf8SequenceLength(c.text, &codePoint), c.length) << c.text;
    EXPECT_EQ(codePoint, c.codePoint) << c.text;
  }
}

TEST(CommonText, WritesCodePointsAsUtf8) {
  const struct {
    uint32_t codePoint;
    std::string utf8;
  } cases[] = {{0x41, "A"},
               {0x7F, "\x7F"},
               {0x80, "\xC2\x80"},
               {0x7FF, "\xDF\xBF"},
               {0x800, "\xE0\xA0\x80"},
               {0xFFFD, "\xEF\xBF\xBD"},
               {0x10000, "\xF0\x90\x80\x80"},
               {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    std::string text;
    AppendUtf8(text, c.codePoint);
    EXPECT_EQ(text, c.utf8) << c.codePoint;
  }
}

TEST(CommonText, WritesJsonStringsThatStayUtf8) {
  const struct {
    const char* name;
    std::string text;
    std::string json;
  } cases[] = {
      {"plain ASCII", "sub.xsub", "\"sub.xsub\""},
      {"UTF-8 stays UTF-8, not a \\u00XX per byte", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"four-byte UTF-8", "\xF0\x9F\x8E\xAC", "\"\xF0\x9F\x8E\xAC\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", std::string("\x1B\n\0", 3), "\"\\u001B\\u000A\\u0000\""},
      {"DEL and a C1 control", "\x7F\xC2\x85", "\"\\u007F\\u0085\""},
      {"a byte that is not UTF-8 reads back as \\xE9", "caf\xE9", "\"caf\\\\xE9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.name;
}

}  // namespace
}  // namespace xsub::common
