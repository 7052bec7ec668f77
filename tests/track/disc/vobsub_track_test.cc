// A VobSub language track planned from its .idx and .sub: the pixels its pictures may hold,
// index lines that name one unit again, stop dates that mean no end, and a frame the .idx
// states too small for its pictures.
#include "track/vobsub/vobsub_track.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/disc/disc_samples.h"
#include "track/vobsub/vobsub_index.h"

namespace xsub::track {
namespace {

using xsub::testing::StrokeUnit;
using xsub::testing::VobSubFilesBytes;
using xsub::testing::VobSubUnitToWrite;

VobSubFilesBytes Files(const std::vector<VobSubUnitToWrite>& units, int frameWidth = 720,
                       int frameHeight = 576) {
  return xsub::testing::WriteVobSub(units, {"en"}, xsub::testing::SampleVobSubPalette(), frameWidth,
                                    frameHeight);
}

// More index lines naming the first unit, at these times.
void NameFirstUnitAgain(VobSubFilesBytes& files, const std::vector<uint32_t>& times) {
  for (const uint32_t ms : times) {
    files.idx += "timestamp: " + xsub::testing::VobSubTimestamp(ms) + ", filepos: 000000000\n";
  }
}

DiscTrack Read(const VobSubFilesBytes& files, Report& report, const DiscReadOptions& options = {},
               const DiscLimits& limits = {}) {
  const VobSubIndex index = ParseVobSubIndex(files.idx, "in.idx", report);
  return ReadVobSubLanguage(index, index.languages.at(0), files.sub, "in.idx", "in.sub", options,
                            limits, report);
}

struct Times {
  uint32_t startMs;
  uint32_t endMs;
  bool operator==(const Times&) const = default;
};

std::vector<Times> TimesOf(const DiscTrack& track) {
  std::vector<Times> times;
  for (const PlannedPicture& picture : track.pictures) {
    times.push_back({picture.startMs, picture.endMs});
  }
  return times;
}

TEST(VobSubTrack, CountsThePixelsOfEveryLineThatNamesAUnit) {
  // A unit of 40 x 10 = 400 pixels at 1 s, which later lines name again.
  const struct {
    const char* name;
    std::vector<uint32_t> again;
    bool forcedOnly;
    const char* refusal;  // empty when the track is read
  } cases[] = {
      {"named three times in all: at the limit", {2000, 3000}, false, ""},
      {"named four times: past it",
       {2000, 3000, 4000},
       false,
       "in.sub: byte 0, 00:00:04.000: the pictures so far hold 1600 pixels, more than the 1200 a "
       "track may"},
      // A line at the time of the one before shows nothing, and costs nothing.
      {"lines that show nothing are not counted", {2000, 2000, 2000, 3000}, false, ""},
      {"pictures left out by forced-only are not counted", {2000, 3000, 4000}, true, ""},
  };
  for (const auto& c : cases) {
    VobSubFilesBytes files = Files({StrokeUnit(1000, 40, 10, std::nullopt)});
    NameFirstUnitAgain(files, c.again);
    DiscReadOptions options;
    options.forcedOnly = c.forcedOnly;
    DiscLimits limits;
    limits.maxTrackPixels = 1200;
    Report report;
    try {
      const DiscTrack track = Read(files, report, options, limits);
      EXPECT_EQ(std::string(c.refusal), "") << c.name << ": read";
    } catch (const TrackError& error) {
      EXPECT_EQ(std::string(error.what()), c.refusal) << c.name;
    }
  }
}

TEST(VobSubTrack, RefusesMorePicturesThanATrackHolds) {
  VobSubFilesBytes files = Files({StrokeUnit(1000, 40, 10, std::nullopt)});
  NameFirstUnitAgain(files, {2000, 3000, 4000});
  DiscLimits limits;
  limits.maxPictures = 4;
  Report report;
  EXPECT_EQ(Read(files, report, {}, limits).pictures.size(), 4u);
  limits.maxPictures = 3;
  try {
    Read(files, report, {}, limits);
    ADD_FAILURE() << "read";
  } catch (const TrackError& error) {
    EXPECT_EQ(std::string(error.what()),
              "in.sub: byte 0, 00:00:04.000: the index shows more than the 3 pictures a track may");
  }
}

TEST(VobSubTrack, LinesThatNameOneUnitShowItsPixelsAtTheirOwnTimes) {
  VobSubFilesBytes files = Files({StrokeUnit(1000, 40, 10, std::nullopt), StrokeUnit(9000, 30, 8)});
  // Two lines more between the units, naming the first again.
  const std::string second = "timestamp: 00:00:09:000";
  files.idx.insert(files.idx.find(second),
                   "timestamp: 00:00:02:000, filepos: 000000000\n"
                   "timestamp: 00:00:04:500, filepos: 000000000\n");
  Report report;
  const DiscTrack track = Read(files, report);
  EXPECT_EQ(TimesOf(track),
            (std::vector<Times>{{1000, 2000}, {2000, 4500}, {4500, 9000}, {9000, 10024}}));
  const DecodedDiscPicture first = track.decode(0, DiscPixels::kRgba);
  ASSERT_TRUE(first.exact.has_value());
  for (const std::size_t item : {std::size_t{1}, std::size_t{2}}) {
    const DecodedDiscPicture again = track.decode(item, DiscPixels::kRgba);
    ASSERT_TRUE(again.exact.has_value()) << item;
    EXPECT_EQ(again.exact->indices, first.exact->indices) << item;
    EXPECT_EQ(again.left, 100) << item;
  }
  EXPECT_EQ(track.decode(3, DiscPixels::kRgba).exact->width, 30);
}

TEST(VobSubTrack, TakesTheLargestStopDateForNoEnd) {
  const struct {
    const char* name;
    std::vector<std::optional<uint16_t>> stops;  // of units at 1, 3 and 30 s
    std::vector<Times> times;
    bool noted;
  } cases[] = {
      {"every unit without end",
       {0xFFFF, 0xFFFF, 0xFFFF},
       {{1000, 3000}, {3000, 13000}, {30000, 40000}},
       true},
      // One below the largest is an end: 65534 x 1024 / 90 ms, cut by the next unit.
      {"the date below the largest ends the unit",
       {0xFFFE, 0xFFFE, 0xFFFE},
       {{1000, 3000}, {3000, 30000}, {30000, 775631}},
       false},
      {"no stop command: the same as no end",
       {std::nullopt, 0xFFFF, std::nullopt},
       {{1000, 3000}, {3000, 13000}, {30000, 40000}},
       true},
  };
  for (const auto& c : cases) {
    const VobSubFilesBytes files =
        Files({StrokeUnit(1000, 40, 10, c.stops[0]), StrokeUnit(3000, 40, 10, c.stops[1]),
               StrokeUnit(30000, 40, 10, c.stops[2])});
    Report report;
    const DiscTrack track = Read(files, report);
    EXPECT_EQ(TimesOf(track), c.times) << c.name;
    std::size_t notes = 0;
    for (const std::string& note : report.notes) {
      if (note.find("largest") == std::string::npos) continue;
      ++notes;
      EXPECT_EQ(note.rfind("in.sub: ", 0), 0u) << note;
      EXPECT_NE(note.find("shown until the next starts, at most 10 s"), std::string::npos) << note;
    }
    EXPECT_EQ(notes, c.noted ? 1u : 0u) << c.name;
  }
}

TEST(VobSubTrack, RefusesPicturesOutsideTheStatedFrameInOneLine) {
  // HD pictures near the bottom of a 1080-line frame, behind an .idx that says 720x576.
  std::vector<VobSubUnitToWrite> units = {StrokeUnit(1000, 900, 60), StrokeUnit(3000, 40, 10),
                                          StrokeUnit(5000, 1200, 80)};
  units[0].x = 510, units[0].y = 941;
  units[2].x = 360, units[2].y = 941;
  const VobSubFilesBytes files = Files(units);
  const std::string refusal =
      "in.idx: 2 of the 3 units reach outside the 720 x 576 frame the index states (the first at "
      "byte 0, 00:00:01.000, 900 x 60 at 510,941); their pictures need a frame of at least 1560 x "
      "1021: give the video's real frame with --source-frame WxH, such as --source-frame 1920x1080";
  Report strict;
  try {
    Read(files, strict);
    ADD_FAILURE() << "read";
  } catch (const TrackError& error) {
    EXPECT_EQ(std::string(error.what()), refusal);
  }
  Report lenient;
  lenient.keepGoing = true;
  const DiscTrack track = Read(files, lenient);
  ASSERT_EQ(lenient.problems.size(), 1u);
  EXPECT_EQ(lenient.problems[0].Text(), refusal);
  EXPECT_EQ(TimesOf(track), (std::vector<Times>{{3000, 4024}}));
  // The video's real frame given, every picture is read where it is.
  DiscReadOptions real;
  real.sourceWidth = 1920, real.sourceHeight = 1080;
  Report rescued;
  const DiscTrack hd = Read(files, rescued, real);
  EXPECT_TRUE(rescued.problems.empty());
  EXPECT_EQ(hd.frameWidth, 1920);
  EXPECT_EQ(hd.frameHeight, 1080);
  ASSERT_EQ(hd.pictures.size(), 3u);
  EXPECT_EQ(hd.decode(2, DiscPixels::kRgba).top, 941);
  // One still too small is named as given.
  DiscReadOptions small;
  small.sourceWidth = 1280, small.sourceHeight = 720;
  Report refused;
  refused.keepGoing = true;
  Read(files, refused, small);
  ASSERT_EQ(refused.problems.size(), 1u);
  EXPECT_NE(refused.problems[0].message.find(
                "reach outside the 1280 x 720 frame given by --source-frame"),
            std::string::npos)
      << refused.problems[0].Text();
}

}  // namespace
}  // namespace xsub::track
