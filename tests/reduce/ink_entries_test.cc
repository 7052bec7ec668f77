// Which text inks take the first entries when three cannot hold them all: inks no viewer can
// tell apart share one, before an ink far from every entry loses its own.
#include "reduce/ink_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xsub::reduce {
namespace {

struct InkSize {
  Color look;
  uint64_t pixels;
};

std::vector<InkValue> TextInks(const std::vector<InkSize>& sizes) {
  std::vector<InkValue> inks;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    inks.push_back({i, sizes[i].look, sizes[i].pixels, 0, true});
  }
  return inks;
}

std::vector<Color> Colors(const std::vector<PinnedInk>& pinned) {
  std::vector<Color> colors;
  for (const PinnedInk& ink : pinned) colors.push_back(ink.color);
  return colors;
}

TEST(InkEntries, InksNoViewerCanTellApartShareBeforeAFarOneLosesItsOwn) {
  constexpr Color kWhite = {255, 255, 255};
  constexpr Color kBlue = {0, 154, 255};
  constexpr Color kBlack = {0, 0, 0};
  constexpr Color kYellow = {255, 216, 0};
  struct Case {
    const char* name;
    std::vector<InkSize> inks;  // the largest first, as FindInks gives them
    std::vector<Color> pinned;
  };
  const Case cases[] = {
      {"white and #F0F0F0 (3.05 apart) share #F8F8F8, by their pixels",
       {{kWhite, 1000}, {{240, 240, 240}, 900}, {kBlue, 800}, {kBlack, 700}},
       {{248, 248, 248}, kBlue, kBlack}},
      {"white and #E0E0E0 (8.5 apart) do not: the smallest ink gives way",
       {{kWhite, 1000}, {{224, 224, 224}, 900}, {kBlue, 800}, {kBlack, 700}},
       {kWhite, {224, 224, 224}, kBlue}},
      {"two dark outlines share",
       {{kBlack, 1000}, {{16, 16, 16}, 900}, {kYellow, 500}, {kWhite, 400}},
       {{8, 8, 8}, kYellow, kWhite}},
      {"yellow and white are far apart",
       {{kWhite, 1000}, {kYellow, 900}, {kBlack, 800}},
       {kWhite, kYellow, kBlack}},
      {"three inks, each its own",
       {{kWhite, 10}, {kBlue, 9}, {kBlack, 8}},
       {kWhite, kBlue, kBlack}},
      {"one ink", {{kYellow, 10}}, {kYellow}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Colors(PinnedInks(TextInks(c.inks))), c.pinned) << c.name;
  }
}

// An entry that inks share keeps each of them (the search may move it only while it does).
TEST(InkEntries, ASharedEntryNamesEachInkItServes) {
  const std::vector<PinnedInk> pinned =
      PinnedInks(TextInks({{{255, 255, 255}, 1000}, {{240, 240, 240}, 900}, {{0, 154, 255}, 800}}));
  ASSERT_EQ(pinned.size(), 2u);
  EXPECT_EQ(pinned[0].inks, (std::vector<Color>{{255, 255, 255}, {240, 240, 240}}));
  EXPECT_EQ(pinned[1].inks, (std::vector<Color>{{0, 154, 255}}));
}

TEST(InkEntries, TakeOnlyTheInksOfTheText) {
  std::vector<InkValue> inks = TextInks({{{255, 255, 255}, 1000}, {{0, 0, 0}, 900}});
  inks.push_back({2, {60, 60, 60}, 5000, 0, false});  // a box: larger, but no text
  EXPECT_EQ(Colors(PinnedInks(inks)), (std::vector<Color>{{255, 255, 255}, {0, 0, 0}}));
}

}  // namespace
}  // namespace xsub::reduce
