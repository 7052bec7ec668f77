// Colliding events drawn as a player draws them, for any number of jobs: libass places a line
// that stays on screen where it placed it before, so the pictures of a run of overlapping
// events depend on the ones before, and must be those of one renderer played in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::Bytes;

RenderOptions Frame(int32_t jobs) {
  RenderOptions options;
  options.frameWidth = 640;
  options.frameHeight = 360;
  options.jobs = jobs;
  return options;
}

std::string SrtTime(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u,%03u", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

std::string SrtEvent(int number, uint32_t startMs, uint32_t endMs, const std::string& text) {
  return std::to_string(number) + "\n" + SrtTime(startMs) + " --> " + SrtTime(endMs) + "\n" + text +
         "\n\n";
}

// Chains of bottom lines, each one overlapping the one before and the one after, so that each
// new line is stacked over those still shown and keeps its place while they leave; the chains
// are apart, so the jobs get several of them.
std::string CollidingChains() {
  std::string srt;
  int number = 1;
  for (uint32_t chain = 0; chain < 5; ++chain) {
    for (uint32_t line = 0; line < 12; ++line) {
      const uint32_t startMs = chain * 60000 + line * 700;
      const uint32_t endMs = startMs + 1500 + (line % 3) * 400;
      srt += SrtEvent(number, startMs, endMs,
                      "Line " + std::to_string(number) + (line % 4 == 0 ? "\nand more" : ""));
      ++number;
    }
  }
  return srt;
}

// The same in ASS, with two layers and styles at the top and bottom.
std::string CollidingAss() {
  std::string ass =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      "Style: Low,DejaVu Sans,28,&H00FFFFFF,&H00FFFFFF,&H00000000,&H80000000,0,0,0,0,100,100,"
      "0,0,1,2,0,2,20,20,20,1\n"
      "Style: High,DejaVu Sans,24,&H0000FFFF,&H0000FFFF,&H00000000,&H80000000,0,0,0,0,100,100,"
      "0,0,1,2,0,8,20,20,20,1\n\n[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  for (int event = 0; event < 40; ++event) {
    const int startCs = (event / 10) * 3000 + (event % 10) * 60;
    const int endCs = startCs + 150 + (event % 4) * 50;
    auto time = [](int cs) {
      char text[32];
      std::snprintf(text, sizeof text, "0:%02d:%02d.%02d", cs / 6000, cs / 100 % 60, cs % 100);
      return std::string(text);
    };
    ass += "Dialogue: " + std::to_string(event % 2) + "," + time(startCs) + "," + time(endCs) +
           "," + (event % 3 == 0 ? "High" : "Low") + ",,0,0,0,,Event " + std::to_string(event) +
           "\n";
  }
  return ass;
}

void ExpectSameTracks(const EncodedTrack& a, const EncodedTrack& b, const std::string& what) {
  ASSERT_EQ(a.pictures.size(), b.pictures.size()) << what;
  for (std::size_t i = 0; i < a.pictures.size(); ++i) {
    EXPECT_EQ(a.pictures[i].startMs, b.pictures[i].startMs) << what << " " << i;
    EXPECT_TRUE(std::ranges::equal(a.pictures[i].packet.bytes(), b.pictures[i].packet.bytes()))
        << what << ": packet " << i;
  }
}

TEST(CollidingEvents, KeepTheirPlaceFromTheIntervalBeforeForAnyJobCount) {
  // The second line goes over the first; when the first leaves at 4.0 s, the second stays
  // where it was, above the bottom margin's place.
  const std::string srt = SrtEvent(1, 1000, 4000, "Bottom line") +
                          SrtEvent(2, 2000, 6000, "Over it") + SrtEvent(3, 7000, 8000, "Later");
  Report report;
  const Track one = RenderSubrip(Bytes(srt), "c.srt", Frame(1), report);
  ASSERT_EQ(one.pictures.size(), 4u);
  ASSERT_EQ(one.pictures[2].startMs, 4000u);
  const int32_t overAlone = one.pictures[2].top;
  // Stacked over the first line: well above where a line alone sits.
  EXPECT_LT(overAlone + one.pictures[2].picture.height, one.pictures[0].top + 4);
  for (const int32_t jobs : {2, 3, 4, 8}) {
    const Track many = RenderSubrip(Bytes(srt), "c.srt", Frame(jobs), report);
    ASSERT_EQ(many.pictures.size(), 4u) << jobs;
    EXPECT_EQ(many.pictures[2].top, overAlone) << jobs << " jobs";
  }
}

TEST(CollidingEvents, GiveTheSamePacketsForOneThreeAndEightJobs) {
  const Reduce reduce = PictureByPictureReducer();
  const struct {
    const char* name;
    std::string script;
    bool ass;
  } cases[] = {{"chains.srt", CollidingChains(), false}, {"layers.ass", CollidingAss(), true}};
  for (const auto& c : cases) {
    auto convert = [&](int32_t jobs) {
      Report report;
      return c.ass ? ConvertAss(Bytes(c.script), c.name, Frame(jobs), reduce, report)
                   : ConvertSubrip(Bytes(c.script), c.name, Frame(jobs), reduce, report);
    };
    const EncodedTrack one = convert(1);
    EXPECT_GT(one.pictures.size(), 40u) << c.name;
    ExpectSameTracks(one, convert(3), std::string(c.name) + ", 3 jobs");
    ExpectSameTracks(one, convert(8), std::string(c.name) + ", 8 jobs");
  }
}

TEST(BlankEvents, DrawNothingAndCutNothing) {
  const struct {
    const char* name;
    std::string blank;
  } cases[] = {{"spaces", "   "},
               {"markup around spaces", "<i> </i>"},
               {"a position code and a tab", "{\\an8} \t"}};
  for (const auto& c : cases) {
    const std::string srt = SrtEvent(1, 1000, 5000, "Spoken words") +
                            SrtEvent(2, 2000, 3000, c.blank) + SrtEvent(3, 6000, 7000, c.blank);
    Report report;
    const Track track = RenderSubrip(Bytes(srt), "b.srt", Frame(1), report);
    ASSERT_EQ(track.pictures.size(), 1u) << c.name;
    EXPECT_EQ(track.pictures[0].startMs, 1000u) << c.name;
    EXPECT_EQ(track.pictures[0].endMs, 5000u) << c.name;
  }
}

}  // namespace
}  // namespace xsub::track
