// The value syntaxes people type: times as subtitle files write them, frame sizes and the names
// of the places in a frame.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <functional>

#include "cli/tool_error.h"

namespace xsub::tool {
namespace {

using H = Alignment::Horizontal;
using V = Alignment::Vertical;

// Runs the call and gives back the message of the ToolError it throws. A call that returns gives
// "no error", so a check for a message fails with readable text instead of passing unnoticed. An
// exception of another type is not caught here and reaches gtest as a failure.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ToolError& error) {
    return error.what();
  }
  return "no error";
}

TEST(Arguments, ReadsTimesInTheFormsSubtitleFilesUse) {
  const struct {
    const char* text;
    uint32_t ms;
  } cases[] = {
      {"1:02:03.004", 3723004},
      {"0:00:01", 1000},
      {"0:00:01.5", 1500},
      {"0:00:01.05", 1050},
      {"01:02:03,004", 3723004},
      {"00:00:01,5", 1500},
      {"0:01:02.30", 62300},
      {"62", 62000},
      {"62.5", 62500},
      {"0.001", 1},
      {"0", 0},
      {"99:59:59.999", 359999999},
      {"359999.999", 359999999},
      {"000062.50", 62500},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTime("--start", c.text), c.ms) << c.text;
}

// The cases fall into three kinds with a message for each: text of the wrong shape, well-formed
// minutes or seconds above 59, and times of 100 hours or more. 360000 plain seconds are exactly
// 100 hours, so that case gets the hours message although it names no hours.
TEST(Arguments, RefusesTimesThatAreMalformedOrPast99Hours) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"1:2:3", "expected H:MM:SS.mmm"},
      {"0:00:01.0005", "expected H:MM:SS.mmm"},
      {"62,5", "expected H:MM:SS.mmm"},
      {"1:02", "expected H:MM:SS.mmm"},
      {"0:00:01.", "expected H:MM:SS.mmm"},
      {"-1", "expected H:MM:SS.mmm"},
      {"", "expected H:MM:SS.mmm"},
      {"0:00:01.5s", "expected H:MM:SS.mmm"},
      {"0:60:00", "minutes and seconds run from 00 to 59"},
      {"0:00:60,000", "minutes and seconds run from 00 to 59"},
      {"100:00:00", "hours run from 0 to 99"},
      {"360000", "hours run from 0 to 99"},
      {"1000000.5", "hours run from 0 to 99"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf([&] { ParseTime("--end", c.text); });
    // Searches for the option, the quoted text and the reason as one piece, so the reason must
    // follow directly on the value it is about, while the message may say more around them.
    EXPECT_NE(error.find(std::string("--end '") + c.text + "': " + c.says), std::string::npos)
        << c.text << ": " << error;
  }
}

// The end is start plus duration in milliseconds: 62000 + 2500 = 64500. 359999000 + 999 is the
// last time that fits; one millisecond more makes 360000000, which is refused with the times
// written out in clock form.
TEST(Arguments, EndsADurationAfterTheStartWithinWhatAPacketHolds) {
  EXPECT_EQ(EndFromDuration(62000, 2500), 64500u);
  EXPECT_EQ(EndFromDuration(359999000, 999), 359999999u);
  EXPECT_EQ(ErrorOf([] { EndFromDuration(359999000, 1000); }),
            "--start 99:59:59.000 with --duration 0:00:01.000 ends at 100:00:00.000, past "
            "99:59:59.999, the last time a packet holds");
}

// The bytes C3 97 are the multiplication sign in UTF-8. Its literal is split in two because a hex
// escape takes in every hex digit that follows, so "\x97720" would be read as one escape.
TEST(Arguments, ReadsFrameSizes) {
  const struct {
    const char* text;
    uint32_t width, height;
  } cases[] = {{"1920x1080", 1920, 1080},
               {"720X576", 720, 576},
               {"1280\xC3\x97"
                "720",
                1280, 720},
               {"1x65535", 1, 65535}};
  for (const auto& c : cases) {
    const FrameSize frame = ParseFrameSize("--frame", c.text);
    EXPECT_EQ(frame.width, c.width) << c.text;
    EXPECT_EQ(frame.height, c.height) << c.text;
  }
  // Zero and 65536 lie just outside the range on either side; 1 and 65535 above are its accepted
  // ends.
  for (const char* bad : {"1920", "1920x", "0x1080", "65536x10", "1920x1080x3", "-1x2", "axb"}) {
    EXPECT_NE(ErrorOf([&] { ParseFrameSize("--frame", bad); }).find("expected WIDTHxHEIGHT"),
              std::string::npos)
        << bad;
  }
}

// Words come in either order and either case, joined by a hyphen, a space or an underscore. An
// axis left unnamed falls to its centre: "top" is centred across, "left" is halfway down. The
// digits lie as on a numeric keypad, with 7 8 9 along the top and 1 2 3 along the bottom.
TEST(Arguments, NamesThePlacesInAFrameAsPeopleSayThem) {
  const struct {
    const char* text;
    Alignment alignment;
  } cases[] = {
      {"bottom-centre", {H::kCentre, V::kBottom}},
      {"bottom-center", {H::kCentre, V::kBottom}},
      {"bottom", {H::kCentre, V::kBottom}},
      {"centre bottom", {H::kCentre, V::kBottom}},
      {"top-left", {H::kLeft, V::kTop}},
      {"Top Left", {H::kLeft, V::kTop}},
      {"left_top", {H::kLeft, V::kTop}},
      {"top", {H::kCentre, V::kTop}},
      {"top-right", {H::kRight, V::kTop}},
      {"left", {H::kLeft, V::kMiddle}},
      {"middle-left", {H::kLeft, V::kMiddle}},
      {"centre-right", {H::kRight, V::kMiddle}},
      {"centre", {H::kCentre, V::kMiddle}},
      {"middle", {H::kCentre, V::kMiddle}},
      {"bottom-right", {H::kRight, V::kBottom}},
      {"1", {H::kLeft, V::kBottom}},
      {"2", {H::kCentre, V::kBottom}},
      {"3", {H::kRight, V::kBottom}},
      {"4", {H::kLeft, V::kMiddle}},
      {"5", {H::kCentre, V::kMiddle}},
      {"6", {H::kRight, V::kMiddle}},
      {"7", {H::kLeft, V::kTop}},
      {"8", {H::kCentre, V::kTop}},
      {"9", {H::kRight, V::kTop}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAlignment(c.text), c.alignment) << c.text;
  // Two words for the same axis are refused, even when they agree as in "top-top", and so is
  // "centre-centre", although "centre" alone is a place.
  for (const char* bad : {"", "0", "10", "left-right", "top-bottom", "top-top", "centre-centre",
                          "upper-left", "bottom-centre-left", "-"}) {
    EXPECT_NE(ErrorOf([&] { ParseAlignment(bad); }).find("expected one of bottom-centre"),
              std::string::npos)
        << bad;
  }
}

// One number serves both axes; two are x, then y. 65535 is the largest accepted and 65536 is
// refused.
TEST(Arguments, ReadsMarginsForBothAxesOrEach) {
  const Margin both = ParseMargin("40");
  EXPECT_EQ(both.x, 40u);
  EXPECT_EQ(both.y, 40u);
  const Margin each = ParseMargin("10,65535");
  EXPECT_EQ(each.x, 10u);
  EXPECT_EQ(each.y, 65535u);
  for (const char* bad : {"", "-1", "65536", "1,2,3", "1,", "x"}) {
    EXPECT_NE(ErrorOf([&] { ParseMargin(bad); }).find("expected pixels N"), std::string::npos)
        << bad;
  }
}

}  // namespace
}  // namespace xsub::tool
