#include "track/render/event_changes.h"

#include <gtest/gtest.h>

#include <string>

namespace xsub::track {
namespace {

std::string Describe(const EventChanges& changes) {
  std::string text;
  for (const ChangeSpan& span : changes.spans) {
    text.append("[")
        .append(std::to_string(span.fromMs))
        .append(",")
        .append(std::to_string(span.toMs))
        .append("]");
  }
  for (const int64_t instant : changes.instants) text.append(" ").append(std::to_string(instant));
  return text;
}

TEST(EventChanges, AreWhereTheTagsAnimate) {
  const struct {
    const char* text;
    const char* effect;
    const char* changes;
  } cases[] = {
      {"Plain words", "", ""},
      {"{\\an8\\pos(10,20)\\fs30}Still", "", ""},
      {"{\\fad(200,300)}Fading", "", "[0,200][9700,10000]"},
      {"{\\fade(255,0,255,0,500,9000,9500)}Fading", "", "[0,500][9000,9500] 500 9000 9500"},
      {"{\\move(0,0,100,100)}Moving", "", "[0,10000]"},
      {"{\\move(0,0,100,100,1000,2000)}Moving", "", "[1000,2000] 1000 2000"},
      {"{\\t(500,1500,\\fs40)}Growing", "", "[500,1500] 500 1500"},
      {"{\\t(\\fs40)}Growing all along", "", "[0,10000]"},
      {"{\\k50}Ka{\\k100}ra{\\kf30}o", "", "[1500,1800] 500 500 1500 1500 1800"},
      {"A scroll", "Scroll up;0;360;0", "[0,10000]"},
      {"A banner", "Banner;5", "[0,10000]"},
      {"Any other effect", "Karaoke", ""},
      {"{\\fad(x,y)}A list not read", "", "[0,10000]"},
      {"{\\fad(0,99999999)}Past the end", "", "[0,0][0,10000]"},
  };
  for (const auto& c : cases) {
    const EventChanges changes = FindEventChanges(c.text, c.effect, 10000);
    EXPECT_EQ(Describe(changes), c.changes) << c.text;
  }
}

TEST(BlankEventText, IsSpacesAndLineBreaksOnly) {
  const struct {
    const char* text;
    bool blank;
  } cases[] = {
      {"", true},           {"   ", true},           {"{\\an8}", true},
      {" \\N \\n\t", true}, {"{\\i1} {\\i0}", true}, {"\\h", false},
      {"a", false},         {"{\\an8", false},       {"{\\p1}m 0 0 l 10 0 10 10", false},
      {"\\", false},        {"{}x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBlankEventText(c.text), c.blank) << c.text;
}

}  // namespace
}  // namespace xsub::track
