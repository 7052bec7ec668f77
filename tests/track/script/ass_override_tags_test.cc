#include "track/script/ass_override_tags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace xsub::track {
namespace {

TEST(OverrideTags, KnowsEveryTagLibassReadsAndNamesTheFirstItDoesNot) {
  const struct {
    const char* text;
    std::optional<std::string> unknown;
  } cases[] = {
      {"plain text", std::nullopt},
      {"{\\fnArial}{\\fn}{\\rStyle}{\\r}", std::nullopt},
      {"{\\1c&H00FFFF&\\2c&HFF&\\3c&H000000&\\4c&H80&\\c&HFFFFFF&\\c}", std::nullopt},
      {"{\\alpha&H80&\\1a&HFF&\\2a&H00&\\3a&H40&\\4a&H20&}", std::nullopt},
      {"{\\fscx120\\fscy80\\fsp2\\fs40\\fs}", std::nullopt},
      {"{\\bord2\\xbord1.5\\ybord0\\shad2\\xshad-1\\yshad+1}", std::nullopt},
      {"{\\be1\\blur3\\b1\\b700\\b}", std::nullopt},
      {"{\\clip(0,0,100,100)\\iclip(1,m 0 0 l 10 0 10 10)}", std::nullopt},
      {"{\\p1}m 0 0 l 10 0 10 10{\\p0\\pbo-5}", std::nullopt},
      {"{\\k20}ka{\\K20}ra{\\kf20}o{\\ko20}ke{\\kt10}", std::nullopt},
      {"{\\t(0,500,\\fs60\\1c&H0000FF&)\\t(\\frz90)}", std::nullopt},
      {"{\\t(\\clip(1,2,3,4))}", std::nullopt},
      {"{\\pos(10,20)\\move(0,0,100,100,0,500)\\org(5,5)}", std::nullopt},
      {"{\\fad(200,300)\\fade(255,0,255,0,100,200,300)}", std::nullopt},
      {"{\\q2\\an8\\a6\\fe0\\fax0.1\\fay-0.2}", std::nullopt},
      {"{\\frx10\\fry20\\frz-30\\fr45}", std::nullopt},
      {"{\\s1\\u1\\i1\\s0\\u0\\i0}", std::nullopt},
      {"{\\fs20 a comment after the argument}", std::nullopt},
      {"{\\c&HFFFFFF&a comment after a colour}", std::nullopt},
      {"{\\}{\\ }{a comment, no tag}", std::nullopt},
      {"{\\i1\\}", std::nullopt},
      {"\\{\\foo\\} shown as text", std::nullopt},
      {"an unclosed {\\foo", std::nullopt},
      {"{\\foo}", "\\foo"},
      {"{\\blah1}", "\\blah1"},
      {"{\\blah}", "\\blah"},
      {"{\\i1\\foo bar}", "\\foo"},
      {"{\\fs20}a{\\bold1}", "\\bold1"},
      {"{\\t(0,500,\\foo2)}", "\\foo2"},
      {"{\\posx(1,2)}", "\\posx"},
      {"{\\fades(1,2)}", "\\fades"},
      {"{\\cfoo}", "\\cfoo"},
      {"{\\c&HFFFFFFx}", "\\c&HFFFFFFx"},
      {"{\\FS20}", "\\FS20"},
      {"{\\5c&H00&}", "\\5c&H00&"},
      {"{\\N}", "\\N"},
  };
  for (const auto& c : cases) {
    const MaybeFault fault = FindUnknownOverrideTag(c.text);
    ASSERT_EQ(fault.has_value(), c.unknown.has_value()) << c.text;
    if (!fault) continue;
    EXPECT_EQ(fault->message, "unknown override tag " + *c.unknown) << c.text;
    // At the tag's backslash.
    EXPECT_EQ(std::string_view(c.text).substr(fault->offset, c.unknown->size()), *c.unknown)
        << c.text;
  }
}

TEST(OverrideTags, FailsAtTheEventsPlaceOrKeepsItGoing) {
  Report stopping;
  EXPECT_THROW(
      try {
        CheckOverrideTags("{\\foo}x", {"film.ass", 7, 42}, std::nullopt, stopping);
      } catch (const TrackError& error) {
        EXPECT_STREQ(error.what(), "film.ass:42: event 7: unknown override tag \\foo");
        throw;
      },
      TrackError);

  Report going;
  going.keepGoing = true;
  CheckOverrideTags("{\\foo}x", {"film.ass", 7, 42}, std::nullopt, going);
  CheckOverrideTags("{\\i1}x", {"film.ass", 8, 43}, std::nullopt, going);
  // With the byte of the file the event's text starts at, the tag's own.
  CheckOverrideTags("{\\i1\\bar}x", {"film.ass", 9, 44}, 1000, going);
  ASSERT_EQ(going.problems.size(), 2u);
  EXPECT_EQ(going.problems[0].Text(), "film.ass:42: event 7: unknown override tag \\foo");
  EXPECT_EQ(going.problems[1].Text(),
            "film.ass:44: event 9, byte 1004: unknown override tag \\bar");
}

}  // namespace
}  // namespace xsub::track
