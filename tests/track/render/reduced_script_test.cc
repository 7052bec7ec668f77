// Scripts rendered by libass and reduced by the colour reducer, as a viewer sees them: a fade
// fades as a whole, karaoke keeps its colours from piece to piece, and what three colours cannot
// hold is told with the event's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "reduce/ink_colours.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::Bytes;

// Two styles: white over a dark outline with blue unsung karaoke; the same with no outline.
std::string Script(int width, int height, const std::string& events) {
  return "[Script Info]\nScriptType: v4.00+\nPlayResX: " + std::to_string(width) +
         "\nPlayResY: " + std::to_string(height) +
         "\nScaledBorderAndShadow: yes\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, "
         "PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
         "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
         "MarginL, MarginR, MarginV, Encoding\n"
         "Style: Default,DejaVu Sans,44,&H00FFFFFF,&H00FF9A00,&H00181818,&H00000000,1,0,0,0,"
         "100,100,0,0,1,3,0,2,30,30,30,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
         "MarginL, MarginR, MarginV, Effect, Text\n" +
         events;
}

RenderOptions Frame(int width, int height) {
  RenderOptions options;
  options.frameWidth = width;
  options.frameHeight = height;
  return options;
}

uint32_t KeyAt(const RgbaPicture& picture, std::size_t i) {
  const uint8_t* pixel = &picture.rgba[i * 4];
  return uint32_t{pixel[0]} << 24 | uint32_t{pixel[1]} << 16 | uint32_t{pixel[2]} << 8 | pixel[3];
}

TEST(ReducedScript, AFadeShowsOrHidesAsAWholeAtEveryStep) {
  Report report;
  const Track track =
      RenderAss(Bytes(Script(1280, 720,
                             "Dialogue: 0,0:00:00.00,0:00:02.00,Default,,0,0,0,,{\\fad(1000,1000)}"
                             "Fading words, slowly\n")),
                "fade.ass", Frame(1280, 720), report);
  ASSERT_GE(track.pictures.size(), 40u);
  const Reduce reduce = PictureByPictureReducer();
  for (const TimedPicture& timed : track.pictures) {
    const IndexedPicture reduced = reduce(timed.picture);
    std::map<uint32_t, uint8_t> indexOf;
    std::size_t parted = 0;
    std::size_t seen = 0;
    std::size_t seenHidden = 0;
    for (std::size_t i = 0; i < reduced.indices.size(); ++i) {
      const uint32_t key = KeyAt(timed.picture, i);
      if ((key & 0xFF) == 0) continue;
      const auto [at, fresh] = indexOf.emplace(key, reduced.indices[i]);
      parted += !fresh && at->second != reduced.indices[i];
      if ((key & 0xFF) >= 102) {
        ++seen;
        seenHidden += reduced.indices[i] == 0;
      }
    }
    EXPECT_EQ(parted, 0u) << "from " << timed.startMs << " ms";
    EXPECT_LE(seenHidden * 100, seen) << "from " << timed.startMs << " ms: " << seenHidden << " of "
                                      << seen << " pixels 40 % opaque or more hidden";
  }
}

// Whether an entry of the packet's palette (its three colours) keeps ink as a viewer takes it.
bool Holds(const std::array<Color, 4>& palette, const Color& ink) {
  return reduce::test::HoldsColour(std::span(palette).subspan(1), ink);
}

std::array<Color, 4> PaletteOf(const EncodedPicture& picture) {
  const Result<Header> header = ParseHeader(picture.packet.bytes());
  EXPECT_TRUE(header.ok());
  return header ? header->palette : std::array<Color, 4>{};
}

std::size_t PixelsOf(const RgbaPicture& picture, uint32_t key) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < picture.rgba.size() / 4; ++i) count += KeyAt(picture, i) == key;
  return count;
}

TEST(ReducedScript, KaraokeKeepsItsColoursWhileTheUnsungPartShrinks) {
  const std::string script =
      Script(1280, 720,
             "Dialogue: 0,0:00:00.00,0:00:02.40,Default,,0,0,0,,{\\kf40}Sing {\\kf40}a{\\kf40}long "
             "{\\kf40}with {\\kf40}us {\\kf40}now\n");
  Report report;
  const Track track = RenderAss(Bytes(script), "k.ass", Frame(1280, 720), report);
  const Reduce reduce = PictureByPictureReducer();
  const EncodedTrack encoded = EncodeTrack(track, reduce, 3, report);
  ASSERT_EQ(encoded.pictures.size(), track.pictures.size());
  ASSERT_GE(track.pictures.size(), 30u);
  constexpr uint32_t kUnsung = 0x009AFFFFu;
  constexpr uint32_t kSung = 0xFFFFFFFFu;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < track.pictures.size(); ++i) {
    const std::array<Color, 4> palette = PaletteOf(encoded.pictures[i]);
    const std::size_t unsung = PixelsOf(track.pictures[i].picture, kUnsung);
    const std::size_t sung = PixelsOf(track.pictures[i].picture, kSung);
    const std::string where = "from " + std::to_string(track.pictures[i].startMs) + " ms";
    EXPECT_TRUE(unsung < 16 || Holds(palette, {0, 154, 255})) << where;
    EXPECT_TRUE(sung < 16 || Holds(palette, {255, 255, 255})) << where;
    EXPECT_TRUE(Holds(palette, {24, 24, 24})) << where;
    // The same three inks as in the picture before: the same colours.
    if (i > 0 && unsung >= 16 && sung >= 16 && track.pictures[i].continuesPrevious &&
        PixelsOf(track.pictures[i - 1].picture, kUnsung) >= 16 &&
        PixelsOf(track.pictures[i - 1].picture, kSung) >= 16) {
      EXPECT_EQ(palette, PaletteOf(encoded.pictures[i - 1])) << where;
      ++kept;
    }
  }
  EXPECT_GE(kept, 20u);
  // The same bytes when the script is converted in one pass, on one job or on three.
  for (const int32_t jobs : {1, 3}) {
    RenderOptions options = Frame(1280, 720);
    options.jobs = jobs;
    const EncodedTrack converted = ConvertAss(Bytes(script), "k.ass", options, reduce, report);
    ASSERT_EQ(converted.pictures.size(), encoded.pictures.size());
    for (std::size_t i = 0; i < converted.pictures.size(); ++i) {
      const std::span<const uint8_t> a = converted.pictures[i].packet.bytes();
      const std::span<const uint8_t> b = encoded.pictures[i].packet.bytes();
      EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()))
          << jobs << " jobs, picture " << i;
    }
  }
}

TEST(ReducedScript, TellsTheEventWhoseBoxGivesWayToTheText) {
  // A half-transparent box, white dialogue and a yellow label on it, both outlined: four inks.
  const std::string events =
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an7\\pos(20,400)\\p1\\bord0"
      "\\1c&H000000&\\1a&H80&}m 0 0 l 680 0 680 150 0 150\n"
      "Dialogue: 1,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an7\\pos(40,410)}White words here\n"
      "Dialogue: 1,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an7\\pos(40,480)\\1c&H00E6FF&}"
      "LABEL\n";
  Report report;
  const EncodedTrack encoded = ConvertAss(Bytes(Script(720, 576, events)), "box.ass",
                                          Frame(720, 576), PictureByPictureReducer(), report);
  ASSERT_EQ(encoded.pictures.size(), 1u);
  const std::array<Color, 4> palette = PaletteOf(encoded.pictures[0]);
  EXPECT_TRUE(Holds(palette, {255, 255, 255}));
  EXPECT_TRUE(Holds(palette, {255, 230, 0}));
  EXPECT_TRUE(Holds(palette, {24, 24, 24}));
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].rfind("box.ass:", 0), 0u) << report.notes[0];
  EXPECT_NE(report.notes[0].find(": event 1: more colours than a packet's three"),
            std::string::npos)
      << report.notes[0];
  EXPECT_NE(report.notes[0].find("(a box or shadow)"), std::string::npos) << report.notes[0];
}

// A yellow sign, first in the script, over a karaoke line sung white and unsung blue: the
// karaoke's blue is what gives way, so the note names the karaoke, not the picture's first event.
TEST(ReducedScript, TheNoteNamesTheEventWhoseColourGaveWay) {
  const std::string script =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 960\nPlayResY: 540\n"
      "ScaledBorderAndShadow: yes\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, "
      "PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
      "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
      "MarginL, MarginR, MarginV, Encoding\n"
      "Style: Karaoke,DejaVu Sans,36,&H00FFFFFF,&H00FF9A00,&H00000000,&H00000000,0,0,0,0,100,"
      "100,0,0,1,2,0,2,20,20,24,1\n"
      "Style: Sign,DejaVu Sans,30,&H0000D8FF,&H000000FF,&H00101010,&H00000000,0,0,0,0,100,100,"
      "0,0,1,2,0,7,20,20,20,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
      "MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:00.00,0:00:03.00,Sign,,0,0,0,,{\\pos(600,60)}NORTH GATE\n"
      "Dialogue: 0,0:00:00.00,0:00:03.00,Karaoke,,0,0,0,,{\\k50}Shine {\\k50}on, "
      "{\\k50}shine {\\k50}on, {\\k50}har{\\k50}vest {\\k50}moon\n";
  for (const int32_t jobs : {1, 2}) {
    Report report;
    RenderOptions options = Frame(960, 540);
    options.jobs = jobs;
    const EncodedTrack encoded =
        ConvertAss(Bytes(script), "sign.ass", options, PictureByPictureReducer(), report);
    ASSERT_GE(encoded.pictures.size(), 2u);
    ASSERT_EQ(report.notes.size(), 1u) << jobs << " jobs";
    EXPECT_NE(report.notes[0].find(": event 2: more colours than a packet's three"),
              std::string::npos)
        << report.notes[0];
    EXPECT_NE(report.notes[0].find("#009AFF"), std::string::npos) << report.notes[0];
  }
}

TEST(ReducedScript, ASharedPaletteKeepsAFewColoursAndTellsOfTheRest) {
  // White lines, two yellow ones, then one cyan and one magenta: three text colours fit (the
  // outline, white, yellow); cyan and magenta do not, and their events are told.
  std::string events;
  const char* colours[] = {
      "", "", "", "", "\\1c&H00E6FF&", "\\1c&H00E6FF&", "\\1c&HFFFF00&", "\\1c&HFF00FF&"};
  for (int i = 0; i < 8; ++i) {
    events += "Dialogue: 0,0:00:0" + std::to_string(i) + ".00,0:00:0" + std::to_string(i) +
              ".50,Default,,0,0,0,,{" + colours[i] + "}Line number " + std::to_string(i + 1) + "\n";
  }
  Report report;
  const Track track = RenderAss(Bytes(Script(720, 576, events)), "s.ass", Frame(720, 576), report);
  ASSERT_EQ(track.pictures.size(), 8u);
  const EncodedTrack encoded = EncodeTrack(track, SharedPaletteReducer(track), 2, report);
  ASSERT_EQ(encoded.pictures.size(), 8u);
  const std::array<Color, 4> palette = PaletteOf(encoded.pictures[4]);
  EXPECT_TRUE(Holds(palette, {255, 230, 0}));
  EXPECT_TRUE(Holds(palette, {255, 255, 255}));
  ASSERT_EQ(report.notes.size(), 2u);
  EXPECT_NE(
      report.notes[0].find(": event 7: the track's shared colours hold no entry near #00FFFF"),
      std::string::npos)
      << report.notes[0];
  EXPECT_NE(
      report.notes[1].find(": event 8: the track's shared colours hold no entry near #FF00FF"),
      std::string::npos)
      << report.notes[1];
}

}  // namespace
}  // namespace xsub::track
