// The progress bar's line: what it says at each point of a run, and how it fits the terminal.
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <string>

namespace xsub::tool {
namespace {

TEST(ProgressLine, SaysWhatIsDoneTheRateAndTheTimeLeft) {
  const struct {
    std::size_t done;
    std::size_t total;
    double seconds;
    std::size_t columns;
    const char* line;
  } cases[] = {
      // 450 of 1000 in 5 s: 90 a second, 550 left take 6.1 s; 18 of the bar's 40 columns.
      {450, 1000, 5, 80,
       "[##################                      ]  450/1000 intervals  90/s  0:06 left"},
      // Nothing done yet: no rate to tell.
      {0, 1000, 0.2, 80, "[                                        ]  0/1000 intervals"},
      // Done: no time left to tell.
      {1000, 1000, 4, 80, "[########################################]  1000/1000 intervals  250/s"},
      // Slow: a decimal for the rate; 3598 left at 2.5 a second are 23 min 59 s.
      {2, 3600, 0.8, 80,
       "[                                        ]  2/3600 intervals  2.5/s  23:59 left"},
      // Past an hour: hours too (7000 at 1.9444/s take 3600 s); the longer counts leave 39
      // columns of the 80 to the bar.
      {7, 7007, 3.6, 80,
       "[                                       ]  7/7007 intervals  1.9/s  1:00:00 left"},
      // A narrow terminal: a narrower bar (55 less 31 for the counts and 4 around), then none.
      {1, 2, 1, 55, "[##########          ]  1/2 intervals  1.0/s  0:01 left"},
      {1, 2, 1, 30, "1/2 intervals  1.0/s  0:01 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressLine(c.done, c.total, c.seconds, "intervals", c.columns), c.line)
        << c.done << "/" << c.total;
  }
}

TEST(ProgressBar, DrawsNothingWhenNotShown) {
  std::FILE* const stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    ProgressBar bar(stream, false, "pictures");
    bar.Update(1, 2);
    bar.Update(2, 2);
  }
  EXPECT_EQ(std::ftell(stream), 0);
  std::fclose(stream);
}

TEST(ProgressBar, DrawsTheFirstAndLastAndWipesTheLine) {
  std::FILE* const stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    ProgressBar bar(stream, true, "pictures");
    bar.Update(1, 3);
    bar.Update(2, 3);  // within a tenth of a second of the first: not drawn
    bar.Update(3, 3);
  }
  std::rewind(stream);
  std::string drawn;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) drawn += static_cast<char>(c);
  std::fclose(stream);
  EXPECT_EQ(drawn.find("2/3"), std::string::npos) << drawn;
  const std::size_t first = drawn.find("\r[");
  ASSERT_NE(first, std::string::npos) << drawn;
  EXPECT_NE(drawn.find("1/3 pictures", first), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("3/3 pictures"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K");
}

}  // namespace
}  // namespace xsub::tool
