// Where a script's pictures change: rendered again only where a tag can change them, at the
// moment it does; and pictures kept inside the frame whatever their height.
#include <gtest/gtest.h>

#include <string>

#include "stand_in_reducer.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::Bytes;

std::string Ass(const std::string& events) {
  return "[Script Info]\nScriptType: v4.00+\nPlayResX: 192\nPlayResY: 108\n\n[V4+ Styles]\n"
         "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
         "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
         "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
         "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,"
         "100,100,0,0,1,1,0,2,10,10,10,1\n\n[Events]\n"
         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" +
         events;
}

RenderOptions Frame() {
  RenderOptions options;
  options.frameWidth = 192;
  options.frameHeight = 108;
  options.fps = 25;
  return options;
}

std::string Times(const Track& track) {
  std::string text;
  for (const TimedPicture& picture : track.pictures) {
    text.append(std::to_string(picture.startMs)).append("-");
    text.append(std::to_string(picture.endMs)).append(" ");
  }
  return text;
}

TEST(AnimatedEvents, ChangeAtAKaraokeSyllablesStartToTheMillisecond) {
  // Syllables of 0.5 s from 1.01 s: the second turns from red to white at 1.51 s, between
  // two frames of 25 a second.
  Report report;
  const Track track = RenderAss(
      Bytes(Ass("Dialogue: 0,0:00:01.01,0:00:02.50,Default,,0,0,0,,{\\k50}Ka{\\k50}ra\n")), "k.ass",
      Frame(), report);
  EXPECT_EQ(Times(track), "1010-1510 1510-2500 ");
}

TEST(AnimatedEvents, StayStillOutsideTheirFadesAndForAnEffectLibassDoesNotKnow) {
  Report report;
  const Track track =
      RenderAss(Bytes(Ass("Dialogue: 0,0:00:00.00,0:00:10.00,Default,,0,0,0,,{\\fad(80,80)}Fading\n"
                          "Dialogue: 0,0:00:20.00,0:00:30.00,Default,,0,0,0,Karaoke,Still\n")),
                "f.ass", Frame(), report);
  // The ramps' frames, and the picture between them and after them whole.
  EXPECT_EQ(Times(track), "40-80 80-9960 9960-10000 20000-30000 ");
}

TEST(PicturesOfOddHeight, StayInsideTheFrameAtItsBottomEdge) {
  // Seven rows of a drawing that ends at the frame's last row.
  Report report;
  const EncodedTrack track =
      ConvertAss(Bytes(Ass("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,"
                           "{\\an7\\pos(20,101)\\bord0\\p1}m 0 0 l 10 0 10 7 0 7\n")),
                 "o.ass", Frame(), testing::StandInReducer(testing::kWhiteBlackGrey), report);
  ASSERT_EQ(track.pictures.size(), 1u);
  const Result<Header> header = ParseHeader(track.pictures[0].packet.bytes());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->height, 8);
  EXPECT_EQ(track.pictures[0].top + header->height, 108);
}

TEST(HostileEvents, AreLeftOutWithTheirReasonInKeepGoingMode) {
  Report report;
  report.keepGoing = true;
  const Track track =
      RenderAss(Bytes(Ass("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fscy90000}High\n"
                          "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,Fine\n")),
                "h.ass", Frame(), report);
  EXPECT_EQ(Times(track), "3000-4000 ");
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].place.event, 1);
  EXPECT_EQ(report.problems[0].message.rfind("a font size of 20 at a height scale of 90000 %", 0),
            0u)
      << report.problems[0].message;
}

}  // namespace
}  // namespace xsub::track
