// Scripts through libass: the fixtures' times, positions and packet counts as the scripts ask,
// and the faults of bad scripts told with their place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "stand_in_reducer.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::Bytes;
using testing::Fixture;

RenderOptions SmallFrame() {
  RenderOptions options;
  options.frameWidth = 640;
  options.frameHeight = 360;
  return options;
}

std::string Times(const Track& track) {
  std::string text;
  for (const TimedPicture& picture : track.pictures) {
    text += std::to_string(picture.startMs) + "-" + std::to_string(picture.endMs) + " ";
  }
  return text;
}

bool HasPixel(const TimedPicture& timed, bool (*test)(const uint8_t*)) {
  for (std::size_t i = 0; i < timed.picture.rgba.size(); i += 4) {
    if (test(&timed.picture.rgba[i])) return true;
  }
  return false;
}

TEST(SubripTrack, SplitsOverlappingEventsAndPlacesEachLine) {
  Report report;
  const Track track = ReadScript(Fixture("dialogue.srt"), SmallFrame(), report);
  EXPECT_EQ(track.frameWidth, 640);
  EXPECT_EQ(Times(track), "1000-2000 2000-3000 3000-4500 5000-6000 7000-8000 ");
  ASSERT_EQ(track.pictures.size(), 5u);
  const TimedPicture& bottom = track.pictures[0];
  const TimedPicture& both = track.pictures[1];
  const TimedPicture& top = track.pictures[2];
  // The default line sits above the bottom margin (54 of 1080, 18 of 360); {\an8} at the top.
  EXPECT_GT(bottom.top, 360 / 2);
  EXPECT_LE(bottom.top + bottom.picture.height, 360 - 18 + 4);
  EXPECT_LT(top.top + top.picture.height, 360 / 2);
  EXPECT_GE(top.top, 18 - 4);
  // Both lines at once: one picture from the top line to the bottom one.
  EXPECT_EQ(both.top, top.top);
  EXPECT_EQ(both.top + both.picture.height, bottom.top + bottom.picture.height);
  EXPECT_EQ(both.source.event, 1);
  EXPECT_EQ(both.source.line, 2);
  EXPECT_EQ(top.source.event, 2);
  // The <font color> line holds yellow, the others none.
  auto yellow = [](const uint8_t* p) {
    return p[3] > 200 && p[0] > 200 && p[1] > 200 && p[2] < 60;
  };
  EXPECT_TRUE(HasPixel(track.pictures[3], yellow));
  EXPECT_FALSE(HasPixel(bottom, yellow));
  // The CJK line is drawn, by whatever font fontconfig finds for it.
  EXPECT_GT(track.pictures[4].picture.width, 40);
  EXPECT_TRUE(report.notes.empty());
}

TEST(SubripTrack, KeepsTheScriptsMilliseconds) {
  Report report;
  const Track track = RenderSubrip(Bytes("1\n00:00:01,001 --> 00:00:01,999\nA\n\n"
                                         "2\n00:00:01,999 --> 00:00:02,003\nB\n"),
                                   "ms.srt", SmallFrame(), report);
  EXPECT_EQ(Times(track), "1001-1999 1999-2003 ");
}

TEST(SubripTrack, DrawsItalicAndStyledTextOtherwise) {
  auto render = [](const char* text, const SubripStyle& style = {}) {
    RenderOptions options = SmallFrame();
    options.style = style;
    Report report;
    return RenderSubrip(Bytes(std::string("1\n00:00:01,000 --> 00:00:02,000\n") + text), "s.srt",
                        options, report)
        .pictures.at(0)
        .picture.rgba;
  };
  const std::vector<uint8_t> plain = render("Same words");
  EXPECT_NE(render("<i>Same words</i>"), plain);
  SubripStyle bigger;
  bigger.fontSize = 80;
  EXPECT_GT(render("Same words", bigger).size(), plain.size());
  SubripStyle red;
  red.primary = {255, 0, 0, 255};
  EXPECT_NE(render("Same words", red), plain);
}

TEST(SubripTrack, ReadsLatin1WithANote) {
  Report report;
  const Track track = RenderSubrip(Bytes("1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9\n"), "l.srt",
                                   SmallFrame(), report);
  EXPECT_EQ(track.pictures.size(), 1u);
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0], "l.srt: not UTF-8; read as Latin-1");
}

TEST(SubripTrack, UsesTheFontFilesGiven) {
  auto render = [](std::vector<std::filesystem::path> fonts, const char* family) {
    RenderOptions options = SmallFrame();
    options.fontFiles = std::move(fonts);
    options.style.fontName = family;
    Report report;
    return RenderSubrip(Bytes("1\n00:00:01,000 --> 00:00:02,000\nWide or narrow\n"), "f.srt",
                        options, report)
        .pictures.at(0)
        .picture.width;
  };
  const std::filesystem::path mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (!std::filesystem::exists(mono)) GTEST_SKIP() << "no " << mono;
  EXPECT_NE(render({mono}, "DejaVu Sans Mono"), render({}, "DejaVu Sans"));
  try {
    render({"/nonexistent/font.ttf"}, "X");
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("/nonexistent/font.ttf: cannot open", 0), 0u)
        << error.what();
  }
}

TEST(AssTrack, SplitsAFadeAtTheFrameRateAndKeepsPositions) {
  Report report;
  RenderOptions options = SmallFrame();
  options.fps = 25;
  const Track track = ReadScript(Fixture("styled.ass"), options, report);
  // The 200 ms fade-in changes every 40 ms frame, from nothing drawn at its start; then the
  // picture holds until the next event.
  EXPECT_EQ(Times(track),
            "1040-1080 1080-1120 1120-1160 1160-1200 1200-2000 "
            "2000-3000 3000-4000 5000-6000 ");
  ASSERT_EQ(track.pictures.size(), 8u);
  auto maxAlpha = [](const TimedPicture& timed) {
    uint8_t most = 0;
    for (std::size_t i = 3; i < timed.picture.rgba.size(); i += 4) {
      most = std::max(most, timed.picture.rgba[i]);
    }
    return most;
  };
  EXPECT_LT(maxAlpha(track.pictures[0]), maxAlpha(track.pictures[3]));
  EXPECT_EQ(maxAlpha(track.pictures[4]), 255);
  // \pos(200,100) in a 1920 x 1080 script, top-left aligned, in a 640 x 360 frame.
  const TimedPicture& positioned = track.pictures[6];
  EXPECT_NEAR(positioned.left, 200 / 3, 4);
  EXPECT_NEAR(positioned.top, 100 / 3, 6);
  EXPECT_EQ(positioned.source.event, 2);
  EXPECT_EQ(positioned.source.line, 15);
  EXPECT_LT(track.pictures[7].top, 360 / 4);
  EXPECT_TRUE(report.notes.empty());
}

TEST(AssTrack, CapsTheSplitsOfOneIntervalWithANote) {
  Report report;
  RenderOptions options = SmallFrame();
  options.maxSplitsPerInterval = 2;
  const Track track = ReadScript(Fixture("styled.ass"), options, report);
  // Nothing is drawn at the fade's start, so the first of the two pictures is from 1040.
  EXPECT_EQ(Times(track), "1040-2000 2000-3000 3000-4000 5000-6000 ");
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_NE(report.notes[0].find("event 1: the picture changes more than 2 times"),
            std::string::npos)
      << report.notes[0];
}

TEST(AssTrack, GivesTheSamePicturesForAnyJobCount) {
  Report report;
  RenderOptions options = SmallFrame();
  const Track one = ReadScript(Fixture("styled.ass"), options, report);
  options.jobs = 4;
  const Track four = ReadScript(Fixture("styled.ass"), options, report);
  ASSERT_EQ(one.pictures.size(), four.pictures.size());
  for (std::size_t i = 0; i < one.pictures.size(); ++i) {
    EXPECT_EQ(one.pictures[i].picture.rgba, four.pictures[i].picture.rgba) << i;
    EXPECT_EQ(one.pictures[i].left, four.pictures[i].left) << i;
    EXPECT_EQ(one.pictures[i].startMs, four.pictures[i].startMs) << i;
  }
}

const char kAssHead[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

TEST(ScriptFaults, AreToldWithTheirPlaceAndStopTheRun) {
  const struct {
    const char* name;
    std::string file;
    std::string text;
    const char* message;
  } cases[] = {
      {"an empty file", "e.srt", "", "e.srt: the file is empty"},
      {"only blank lines", "b.srt", "\n\n  \n", "b.srt: no SubRip events could be read"},
      {"an ASS end before its start", "t.ass",
       std::string(kAssHead) + "Dialogue: 0,0:00:05.00,0:00:04.00,Default,,0,0,0,,A\n",
       "t.ass:8: event 1: the end comes before the start"},
      {"an ASS event at 100 hours", "h.ass",
       std::string(kAssHead) + "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,A\n" +
           "Dialogue: 0,99:59:59.00,100:00:01.00,Default,,0,0,0,,B\n",
       "h.ass:9: event 2: a time of 100 hours or more; packets hold times up to 99:59:59.999"},
      {"an ASS script without events", "n.ass", kAssHead, "n.ass: the script holds no events"},
      {"a file that is no script", "g.ass", "\x89PNG\r\n\x1A\n garbage",
       "g.ass: libass cannot read this as an ASS or SSA script"},
  };
  for (const auto& c : cases) {
    Report report;
    try {
      const bool ass = c.file.ends_with(".ass");
      if (ass) {
        (void)RenderAss(Bytes(c.text), c.file, SmallFrame(), report);
      } else {
        (void)RenderSubrip(Bytes(c.text), c.file, SmallFrame(), report);
      }
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TrackError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
}

TEST(ScriptFaults, LeaveTheRestInKeepGoingMode) {
  Report report;
  report.keepGoing = true;
  const Track track = RenderAss(
      Bytes(std::string(kAssHead) + "Dialogue: 0,0:00:05.00,0:00:04.00,Default,,0,0,0,,A\n"
                                    "Dialogue: 0,0:00:06.00,0:00:07.00,Default,,0,0,0,,B\n"),
      "k.ass", SmallFrame(), report);
  EXPECT_EQ(Times(track), "6000-7000 ");
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].Text(), "k.ass:8: event 1: the end comes before the start");
}

TEST(ScriptFaults, RefuseOptionsThatMakeNoFrame) {
  Report report;
  RenderOptions options = SmallFrame();
  options.frameWidth = 0;
  EXPECT_THROW(
      RenderSubrip(Bytes("1\n00:00:01,000 --> 00:00:02,000\nA\n"), "o.srt", options, report),
      TrackError);
  options = SmallFrame();
  options.fps = 0;
  EXPECT_THROW(
      RenderSubrip(Bytes("1\n00:00:01,000 --> 00:00:02,000\nA\n"), "o.srt", options, report),
      TrackError);
  EXPECT_THROW(ReadScript("film.txt", SmallFrame(), report), TrackError);
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(ScriptConversion, GivesTheSamePacketsInOnePassAndForAnyJobCount) {
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  RenderOptions options = SmallFrame();
  Report report;
  const EncodedTrack apart =
      EncodeTrack(ReadScript(Fixture("dialogue.srt"), options, report), reduce, 1, report);
  const EncodedTrack oneJob = ConvertScript(Fixture("dialogue.srt"), options, reduce, report);
  options.jobs = 3;
  const EncodedTrack threeJobs = ConvertScript(Fixture("dialogue.srt"), options, reduce, report);
  ASSERT_EQ(apart.pictures.size(), 5u);
  ASSERT_EQ(oneJob.pictures.size(), 5u);
  ASSERT_EQ(threeJobs.pictures.size(), 5u);
  for (std::size_t i = 0; i < apart.pictures.size(); ++i) {
    const std::span<const uint8_t> bytes = apart.pictures[i].packet.bytes();
    EXPECT_TRUE(std::ranges::equal(oneJob.pictures[i].packet.bytes(), bytes)) << i;
    EXPECT_TRUE(std::ranges::equal(threeJobs.pictures[i].packet.bytes(), bytes)) << i;
  }
  // The packet keeps the script's times and the rendered position.
  const Result<Header> header = ParseHeader(apart.pictures[1].packet.bytes());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->TimestampText(), "[00:00:02.000-00:00:03.000]");
  EXPECT_EQ(header->left, apart.pictures[1].left);
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(ScriptConversion, TellsItsProgressIntervalByInterval) {
  RenderOptions options = SmallFrame();
  options.jobs = 4;
  std::vector<std::size_t> done;
  std::size_t total = 0;
  options.progress = [&](std::size_t count, std::size_t of) {
    done.push_back(count);
    total = of;
  };
  Report report;
  (void)ReadScript(Fixture("dialogue.srt"), options, report);
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(SubripTrack, TellsOfAGlyphNoFontHasOnceForAnyJobCount) {
  // A private-use character that no installed font draws, in two events.
  const std::string srt =
      "1\n00:00:01,000 --> 00:00:02,000\nA \xF4\x8F\xBF\xBD\n\n"
      "2\n00:00:03,000 --> 00:00:04,000\nB \xF4\x8F\xBF\xBD\n";
  std::vector<std::string> notesOfOneJob;
  for (const int32_t jobs : {1, 2}) {
    RenderOptions options = SmallFrame();
    options.jobs = jobs;
    Report report;
    (void)RenderSubrip(Bytes(srt), "g.srt", options, report);
    ASSERT_FALSE(report.notes.empty());
    EXPECT_EQ(report.notes[0].rfind("g.srt: libass: ", 0), 0u) << report.notes[0];
    EXPECT_NE(report.notes[0].find("0x10FFFD"), std::string::npos) << report.notes[0];
    if (jobs == 1) notesOfOneJob = report.notes;
    EXPECT_EQ(report.notes, notesOfOneJob) << jobs << " jobs";
  }
}

}  // namespace
}  // namespace xsub::track
