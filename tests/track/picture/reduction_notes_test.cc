#include "track/picture/reduction_notes.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

namespace xsub::track {
namespace {

PictureOutcome WithNote(int32_t event, const std::string& note) {
  PictureOutcome outcome;
  outcome.notes.emplace_back(Place{"film.ass", event, 10 + event}, note);
  return outcome;
}

TEST(ReductionNotes, TellsEachEventOnceAndSumsUpBeyondFive) {
  const struct {
    const char* name;
    std::vector<int32_t> events;  // of the pictures, in time order
    std::vector<std::string> notes;
  } cases[] = {
      {"none", {}, {}},
      {"the pieces of one event, told once", {3, 3, 3}, {"film.ass:13: event 3: lost"}},
      {"five events, each in full",
       {1, 2, 2, 3, 4, 5},
       {"film.ass:11: event 1: lost", "film.ass:12: event 2: lost", "film.ass:13: event 3: lost",
        "film.ass:14: event 4: lost", "film.ass:15: event 5: lost"}},
      {"seven events, the last two in one line",
       {1, 2, 3, 4, 5, 6, 6, 7},
       {"film.ass:11: event 1: lost", "film.ass:12: event 2: lost", "film.ass:13: event 3: lost",
        "film.ass:14: event 4: lost", "film.ass:15: event 5: lost",
        "film.ass: the colours of 2 more events are shown visibly other than they are, as above "
        "(events 6, 7)"}},
      {"six events, the last one alone",
       {1, 2, 3, 4, 5, 6},
       {"film.ass:11: event 1: lost", "film.ass:12: event 2: lost", "film.ass:13: event 3: lost",
        "film.ass:14: event 4: lost", "film.ass:15: event 5: lost",
        "film.ass: the colours of 1 more event are shown visibly other than they are, as above "
        "(event 6)"}},
  };
  for (const auto& c : cases) {
    ReductionNotes notes;
    for (const int32_t event : c.events) notes.Add(WithNote(event, "lost"));
    notes.Add(PictureOutcome{});  // a picture the reducer said nothing of
    Report report;
    notes.Tell(report);
    EXPECT_EQ(report.notes, c.notes) << c.name;
  }
}

// A disc's track names no events: its pictures are told by their byte offset and time.
TEST(ReductionNotes, TellsThePicturesOfAStreamByTheirPosition) {
  const struct {
    int32_t pictures;
    const char* summary;
  } cases[] = {
      {6,
       "film.sup: the colours of 1 more picture are shown visibly other than they are, as above "
       "(at byte 600, 00:00:06.000)"},
      {7,
       "film.sup: the colours of 2 more pictures are shown visibly other than they are, as above "
       "(at byte 600, 00:00:06.000; byte 700, 00:00:07.000)"},
  };
  for (const auto& c : cases) {
    ReductionNotes notes;
    for (int32_t set = 1; set <= c.pictures; ++set) {
      PictureOutcome outcome;
      Place place{"film.sup", set};
      place.position =
          "byte " + std::to_string(set * 100) + ", 00:00:0" + std::to_string(set) + ".000";
      outcome.notes.emplace_back(place, "lost");
      notes.Add(outcome);
    }
    Report report;
    notes.Tell(report);
    EXPECT_EQ(
        report.notes,
        (std::vector<std::string>{
            "film.sup: byte 100, 00:00:01.000: lost", "film.sup: byte 200, 00:00:02.000: lost",
            "film.sup: byte 300, 00:00:03.000: lost", "film.sup: byte 400, 00:00:04.000: lost",
            "film.sup: byte 500, 00:00:05.000: lost", c.summary}))
        << c.pictures;
  }
}

#if defined(__GLIBC__)
// A long track's notes are counted, not kept: the first note of every event noted was once held
// to the end of the run, a few hundred bytes each, beside the outcomes.
TEST(ReductionNotes, KeepsOnlyTheNotesItTellsOfALongTrack) {
  constexpr int32_t kEvents = 20000;
  const std::string note(120, 'n');
  ReductionNotes notes;
  notes.Add(WithNote(1, note));
  const std::size_t before = mallinfo2().uordblks;
  for (int32_t event = 2; event <= kEvents; ++event) notes.Add(WithNote(event, note));
  const std::size_t after = mallinfo2().uordblks;
  // An event number in a set, some 64 bytes with the heap's own.
  if (before != 0) {
    EXPECT_LT(after - std::min(after, before), std::size_t{kEvents} * 128);
  }
  Report report;
  notes.Tell(report);
  ASSERT_EQ(report.notes.size(), 6u);
  EXPECT_NE(report.notes.back().find("the colours of 19995 more events"), std::string::npos)
      << report.notes.back();
  EXPECT_NE(report.notes.back().find("(events 6, 7, 8, 9, 10, 11, 12, 13, ...)"), std::string::npos)
      << report.notes.back();
}
#endif

// A picture of two events side by side, the first drawn as it is and the second shown in
// another colour, or hidden: the second is the one that changed.
TEST(ReductionNotes, NamesTheEventWhoseColoursChanged) {
  constexpr int32_t kWidth = 8;
  constexpr int32_t kHeight = 2;
  TimedPicture timed;
  timed.source = Place{"film.ass", 1, 11};
  timed.picture.width = kWidth;
  timed.picture.height = kHeight;
  // Left half white, right half blue.
  for (int32_t i = 0; i < kWidth * kHeight; ++i) {
    const bool right = i % kWidth >= kWidth / 2;
    const uint8_t pixel[4] = {static_cast<uint8_t>(right ? 0 : 255),
                              static_cast<uint8_t>(right ? 154 : 255), 255, 255};
    timed.picture.rgba.insert(timed.picture.rgba.end(), pixel, pixel + 4);
  }
  const EventArea left{Place{"film.ass", 1, 11}, 0, 0, kWidth / 2, kHeight};
  const EventArea right{Place{"film.ass", 2, 12}, kWidth / 2, 0, kWidth / 2, kHeight};
  const struct {
    const char* name;
    std::vector<EventArea> areas;
    uint8_t rightIndex;  // what the right half shows: 1 is white, 2 blue, 0 nothing
    uint8_t leftIndex;
    int32_t named;
  } cases[] = {
      {"the right one shown white", {left, right}, 1, 1, 2},
      {"the right one hidden", {left, right}, 0, 1, 2},
      {"the left one shown blue", {left, right}, 2, 2, 1},
      {"the areas listed the other way round", {right, left}, 1, 1, 2},
      {"one area: the picture's first event", {right}, 1, 1, 1},
      {"no areas: the picture's first event", {}, 1, 1, 1},
      {"an area past the picture is cut to it",
       {left, EventArea{Place{"film.ass", 2, 12}, kWidth / 2, -3, 40, 90}},
       1,
       1,
       2},
  };
  for (const auto& c : cases) {
    timed.eventAreas = c.areas;
    IndexedPicture indexed;
    indexed.width = kWidth;
    indexed.height = kHeight;
    indexed.colors = {Color{255, 255, 255}, Color{0, 154, 255}, Color{0, 0, 0}};
    for (int32_t i = 0; i < kWidth * kHeight; ++i) {
      indexed.indices.push_back(i % kWidth >= kWidth / 2 ? c.rightIndex : c.leftIndex);
    }
    EXPECT_EQ(EventChanged(timed, indexed).event, c.named) << c.name;
  }
}

// A karaoke line (event 1, wide: white shown a little off in every pixel) beside a sign (event
// 2, narrow) whose dark grey outline, the ink the note tells of, is shown black: the note is
// the sign's, however much more the karaoke's pixels differ in all. Told no values (a reducer of
// the caller's own), the event that differs most is named.
TEST(ReductionNotes, NamesTheEventThatHoldsTheInksTold) {
  constexpr int32_t kWidth = 12;
  constexpr int32_t kHeight = 2;
  constexpr int32_t kSignLeft = 10;
  TimedPicture timed;
  timed.source = Place{"film.ass", 1, 11};
  timed.picture.width = kWidth;
  timed.picture.height = kHeight;
  for (int32_t i = 0; i < kWidth * kHeight; ++i) {
    const uint8_t level = i % kWidth >= kSignLeft ? 0x20 : 0xFF;
    const uint8_t pixel[4] = {level, level, level, 255};
    timed.picture.rgba.insert(timed.picture.rgba.end(), pixel, pixel + 4);
  }
  timed.eventAreas = {
      EventArea{Place{"film.ass", 1, 11}, 0, 0, kSignLeft, kHeight},
      EventArea{Place{"film.ass", 2, 12}, kSignLeft, 0, kWidth - kSignLeft, kHeight}};
  IndexedPicture indexed;
  indexed.width = kWidth;
  indexed.height = kHeight;
  indexed.colors = {Color{0xE0, 0xE0, 0xE0}, Color{0, 0, 0}, Color{0, 0, 0}};
  for (int32_t i = 0; i < kWidth * kHeight; ++i) {
    indexed.indices.push_back(i % kWidth >= kSignLeft ? 2 : 1);
  }
  EXPECT_EQ(EventChanged(timed, indexed).event, 1);
  indexed.noteValues = {{0x20, 0x20, 0x20, 255}};
  EXPECT_EQ(EventChanged(timed, indexed).event, 2);
  indexed.noteValues = {{0x30, 0x30, 0x30, 255}};  // in no area: the first event
  EXPECT_EQ(EventChanged(timed, indexed).event, 1);
}

}  // namespace
}  // namespace xsub::track
