// The problems a run keeps: the first hundred of each kind in the order found, and a line for
// the rest of each, however many a hostile input holds.
#include "xsub/track/problem.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xsub::track {
namespace {

TEST(ProblemKind, LeavesOutNumbersAndQuotedNames) {
  struct Case {
    const char* message;
    const char* kind;
  };
  const std::vector<Case> cases = {
      {"object 7 is not defined", "object # is not defined"},
      {"object 1234 is not defined", "object # is not defined"},
      {"the delay \"99:xx\" is not hh:mm:ss:mmm", "the delay \"\" is not hh:mm:ss:mmm"},
      {"the delay \"\" is not hh:mm:ss:mmm", "the delay \"\" is not hh:mm:ss:mmm"},
      {"a quote \"left open", "a quote \"\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProblemKind(c.message), c.kind) << c.message;
  // However long a message quotes or spells, its kind stays short.
  EXPECT_LE(ProblemKind(std::string(100000, 'x')).size(), 160u);
}

Problem At(int32_t line, const std::string& message) { return {{"film.idx", 0, line}, message}; }

TEST(ProblemList, ListsTheFirstHundredOfEachKindAndCountsTheRest) {
  ProblemList list;
  for (int32_t line = 1; line <= 250; ++line) {
    list.push_back(At(line, "the timestamp is not hh:mm:ss:mmm"));
    if (line % 50 == 0)
      list.push_back(At(line, "palette entry " + std::to_string(line) + " is odd"));
  }
  EXPECT_EQ(list.found(), 255u);
  ASSERT_EQ(list.size(), 105u);
  // In the order found: the hundredth timestamp, line 100, comes before the second palette entry
  // and the later palette entries after it.
  EXPECT_EQ(list[0].Text(), "film.idx:1: the timestamp is not hh:mm:ss:mmm");
  EXPECT_EQ(list[49].Text(), "film.idx:50: the timestamp is not hh:mm:ss:mmm");
  EXPECT_EQ(list[50].Text(), "film.idx:50: palette entry 50 is odd");
  EXPECT_EQ(list[100].Text(), "film.idx:100: the timestamp is not hh:mm:ss:mmm");
  EXPECT_EQ(list[101].Text(), "film.idx:100: palette entry 100 is odd");
  EXPECT_EQ(list[104].Text(), "film.idx:250: palette entry 250 is odd");
  EXPECT_EQ(list.UnlistedLines(),
            std::vector<std::string>{
                "and 150 more problems like \"the timestamp is not hh:mm:ss:mmm\", not listed"});
  EXPECT_EQ(list.FoundText(), "255 problems found, the first 100 of each kind listed above");
}

TEST(ProblemList, CountsKindsPastTheLastKept) {
  ProblemList list;
  const std::size_t kinds = ProblemList::kMostKinds + 3;
  for (std::size_t kind = 0; kind < kinds; ++kind) {
    list.push_back(At(1, "fault " + std::string(kind + 1, 'x')));
    list.push_back(At(2, "fault " + std::string(kind + 1, 'x')));
  }
  EXPECT_EQ(list.found(), kinds * 2);
  EXPECT_EQ(list.size(), ProblemList::kMostKinds * 2);
  EXPECT_EQ(list.UnlistedLines(),
            std::vector<std::string>{"and 6 more problems of other kinds, not listed"});
}

TEST(ProblemList, ListsEveryOneOfAFew) {
  ProblemList list;
  EXPECT_TRUE(list.empty());
  list.push_back(At(3, "the end comes before the start"));
  EXPECT_EQ(list.found(), 1u);
  EXPECT_TRUE(list.UnlistedLines().empty());
  EXPECT_EQ(list.FoundText(), "1 problem found, listed above");
}

TEST(Report, KeepsProblemsBoundedInKeepGoingMode) {
  Report report;
  report.keepGoing = true;
  for (int32_t line = 1; line <= 100000; ++line) report.Fail(At(line, "a stray end segment"));
  EXPECT_EQ(report.problems.found(), 100000u);
  EXPECT_EQ(report.problems.size(), ProblemList::kListedOfAKind);
}

}  // namespace
}  // namespace xsub::track
