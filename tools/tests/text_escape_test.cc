// File names hold any bytes: what reaches a terminal or a JSON reader must be safe and readable.
#include "cli/text_escape.h"

#include <gtest/gtest.h>

namespace xsub::tool {
namespace {

TEST(TextEscape, KeepsUtf8AndEscapesControlsAndStrayBytesForTheTerminal) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain ASCII", "sub.xsub", "sub.xsub"},
      {"UTF-8 of two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC"},
      {"an escape sequence that would retitle the terminal", "a\x1B]0;owned\x07.xsub",
       "a\\x1B]0;owned\\x07.xsub"},
      {"newline, tab and DEL", std::string("a\nb\tc\x7F", 6), "a\\x0Ab\\x09c\\x7F"},
      {"a NUL byte", std::string("a\0b", 3), "a\\x00b"},
      {"a C1 control (CSI, U+009B) in UTF-8",
       "a\xC2\x9B"
       "2J",
       "a\\xC2\\x9B2J"},
      {"a Latin-1 byte that is not UTF-8", "caf\xE9", "caf\\xE9"},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"a UTF-16 surrogate in UTF-8", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"a sequence cut off at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
      {"backslashes stay, as in Windows paths", "C:\\subs", "C:\\subs"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeForTerminal(c.text), c.shown) << c.name;
}

}  // namespace
}  // namespace xsub::tool
