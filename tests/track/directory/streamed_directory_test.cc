// Converting straight into a track directory, each packet written while later ones are still
// rendered: the same files as converting and writing apart, for any job count, and nothing left
// when the run fails.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <string>
#include <vector>

#include "bdn_fixture.h"
#include "stand_in_reducer.h"
#include "track/directory/writer.h"
#include "track/pipeline/directory_sink.h"
#include "track/pipeline/pipeline.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::Fixture;
using testing::ListDirectory;
using testing::ReadAll;
using testing::ScratchDirectory;

RenderOptions SmallFrame(int32_t jobs) {
  RenderOptions options;
  options.frameWidth = 640;
  options.frameHeight = 360;
  options.jobs = jobs;
  return options;
}

void ExpectSameDirectories(const std::filesystem::path& expected,
                           const std::filesystem::path& actual, const std::string& what) {
  const std::vector<std::string> names = ListDirectory(expected);
  ASSERT_EQ(ListDirectory(actual), names) << what;
  for (const std::string& name : names) {
    EXPECT_EQ(ReadAll(actual / name), ReadAll(expected / name)) << what << ": " << name;
  }
}

TEST(StreamedDirectory, WritesWhatConvertingAndWritingApartWrite) {
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  // The fade of styled.ass is split at the frame rate; a cap of 100,000 splits an interval
  // leaves the packets' names unknown until the end, which takes the other path.
  const struct {
    const char* script;
    int32_t maxSplits;
  } cases[] = {{"dialogue.srt", 250}, {"styled.ass", 250}, {"styled.ass", 100000}};
  for (const auto& c : cases) {
    ScratchDirectory scratch;
    RenderOptions options = SmallFrame(1);
    options.maxSplitsPerInterval = c.maxSplits;
    Report apartReport;
    WriteTrackDirectory(ConvertScript(Fixture(c.script), options, reduce, apartReport),
                        scratch / "apart");
    for (const int32_t jobs : {1, 3, 8}) {
      const std::string what = std::string(c.script) + ", cap " + std::to_string(c.maxSplits) +
                               ", jobs " + std::to_string(jobs);
      options.jobs = jobs;
      const std::filesystem::path directory = scratch / ("streamed" + std::to_string(jobs));
      Report report;
      const Manifest manifest =
          ConvertScriptToDirectory(Fixture(c.script), options, reduce, directory, report);
      EXPECT_GE(manifest.packets.size(), 3u) << what;
      ExpectSameDirectories(scratch / "apart", directory, what);
      EXPECT_EQ(report.notes, apartReport.notes) << what;
    }
  }
}

// Every kind of input of the table streams into its directory the files that converting and
// writing apart write: BDN XML and the disc tracks as the scripts.
TEST(StreamedDirectory, EveryKindOfInputStreamsWhatConvertingAndWritingApartWrite) {
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  ScratchDirectory scratch;
  const std::filesystem::path bdn = testing::WriteBdnFixture(scratch.path());
  for (const std::filesystem::path& input :
       {Fixture("dialogue.srt"), Fixture("styled.ass"), bdn, Fixture("two_pictures.sup"),
        Fixture("two_tracks.idx")}) {
    const std::string name = input.filename().string();
    TrackOptions options;
    options.frameWidth = name == "dialogue.srt" || name == "styled.ass" ? 640 : 0;
    options.frameHeight = options.frameWidth == 0 ? 0 : 360;
    Report apartReport;
    WriteTrackDirectory(ConvertTrack(input, options, reduce, apartReport),
                        scratch / (name + ".apart"));
    for (const int32_t jobs : {1, 3, 8}) {
      options.jobs = jobs;
      const std::string what = name + ", jobs " + std::to_string(jobs);
      const std::filesystem::path directory = scratch / (name + std::to_string(jobs));
      Report report;
      ConvertTrackToDirectory(input, options, reduce, directory, report);
      ExpectSameDirectories(scratch / (name + ".apart"), directory, what);
      EXPECT_EQ(report.notes, apartReport.notes) << what;
    }
  }
}

// Fails on the fourth picture it is given, whichever job that is.
Reduce FailingOnTheFourth(std::atomic<int>& calls) {
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  return [reduce, &calls](const RgbaPicture& picture) {
    if (++calls == 4) throw TrackError({{}, "the reducer gave up"});
    return reduce(picture);
  };
}

// A packet written as it comes is kept only as its manifest entry, so that a long script does
// not hold every packet until track.json: the caller frees its bytes, and the end writes the
// same files as writing the whole track at once.
TEST(StreamedDirectory, NeedsNoBytesOfThePacketsWrittenBefore) {
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  ScratchDirectory scratch;
  Report report;
  EncodedTrack track = ConvertScript(Fixture("dialogue.srt"), SmallFrame(1), reduce, report);
  ASSERT_GE(track.pictures.size(), 3u);
  WriteTrackDirectory(track, scratch / "whole");
  const int digits = PacketNameDigits(track.pictures.size());
  TrackDirectoryWriter writer(scratch / "streamed");
  for (std::size_t i = 0; i + 1 < track.pictures.size(); i += 2) {
    writer.WritePacket(i, digits, track.pictures[i]);
    track.pictures[i].packet = Packet();
  }
  const Manifest manifest = writer.Finish(track, 2);
  EXPECT_EQ(manifest.packets.size(), track.pictures.size());
  ExpectSameDirectories(scratch / "whole", scratch / "streamed", "every other packet freed");
}

// A track of 100,000 pictures or more (six digits) may end with fewer: its packets go out named
// for the bound, and the end names them for the count, as if written at once.
TEST(StreamedDirectory, RenamesPacketsWrittenForALargerCount) {
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  ScratchDirectory scratch;
  Report report;
  EncodedTrack track = ConvertScript(Fixture("dialogue.srt"), SmallFrame(1), reduce, report);
  ASSERT_GE(track.pictures.size(), 3u);
  WriteTrackDirectory(track, scratch / "whole");
  TrackDirectoryWriter writer(scratch / "streamed");
  for (std::size_t i = 0; i < track.pictures.size(); i += 2) {
    writer.WritePacket(i, PacketNameDigits(100000), track.pictures[i]);
    track.pictures[i].packet = Packet();
  }
  const Manifest manifest = writer.Finish(track, 2);
  EXPECT_EQ(manifest.packets.front().file, "00001.xsub");
  ExpectSameDirectories(scratch / "whole", scratch / "streamed", "named for 100,000 packets");
}

// Three pictures of a plan that may make up to 200,000: a bound whose names need six digits.
class ThreeOfManyPlan final : public PicturePlan {
 public:
  int32_t FrameWidth() const override { return 64; }
  int32_t FrameHeight() const override { return 32; }
  std::size_t ItemCount() const override { return 3; }
  bool ContinuesPrevious(std::size_t) const override { return false; }
  std::size_t MostPictures() const override { return 200000; }
  ItemSpan SpanOf(std::size_t item) const override {
    return {static_cast<uint32_t>(item * 1000), static_cast<uint32_t>(item * 1000 + 500)};
  }
  void MakePictures(std::size_t item, std::size_t, PictureOut& out) override {
    TimedPicture timed;
    timed.startMs = SpanOf(item).startMs;
    timed.endMs = SpanOf(item).endMs;
    timed.left = static_cast<int32_t>(item * 8);
    timed.picture = {8, 4, std::vector<uint8_t>(8 * 4 * 4, 255)};
    timed.source = {"three", static_cast<int32_t>(item + 1)};
    out.Take(std::move(timed));
  }
};

// A long track's packets go to the directory as they come, whatever the bound of its count:
// kept until the end, 200,000 SubRip events held every packet at once.
TEST(StreamedDirectory, StreamsPacketsWhenTheBoundNeedsMoreDigits) {
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  ScratchDirectory scratch;
  Report report;
  ThreeOfManyPlan plan;
  MemorySink memory;
  WriteTrackDirectory(EncodePlanned(plan, reduce, 2, {}, memory, report), scratch / "whole");
  DirectorySink sink(scratch / "streamed");
  const EncodedTrack streamed = EncodePlanned(plan, reduce, 2, {}, sink, report);
  // Nothing of a packet streamed stays in the track: the writer keeps its entry.
  EXPECT_TRUE(streamed.pictures.empty());
  const WrittenTrack written = sink.Finish(streamed, 2);
  ExpectSameDirectories(scratch / "whole", scratch / "streamed", "a bound of 200,000");
  // The summary is the track's, as it reads back.
  const Manifest read = ReadTrackDirectory(scratch / "streamed");
  EXPECT_EQ(written.packets, 3u);
  EXPECT_EQ(SummaryOf(read).bytes, written.bytes);
  EXPECT_EQ(written.startMs, 0u);
  EXPECT_EQ(written.endMs, 2500u);
  EXPECT_EQ(written.frameWidth, 64);
  EXPECT_EQ(written.frameHeight, 32);
}

#if defined(__GLIBC__)
// Tiny pictures, one an item, that note the bytes the process holds in use at two items.
class ManyTinyPicturesPlan final : public PicturePlan {
 public:
  static constexpr std::size_t kItems = 6000;
  static constexpr std::size_t kFrom = 1000;

  int32_t FrameWidth() const override { return 64; }
  int32_t FrameHeight() const override { return 32; }
  std::size_t ItemCount() const override { return kItems; }
  bool ContinuesPrevious(std::size_t) const override { return false; }
  ItemSpan SpanOf(std::size_t item) const override {
    return {static_cast<uint32_t>(item * 100), static_cast<uint32_t>(item * 100 + 50)};
  }
  void MakePictures(std::size_t item, std::size_t, PictureOut& out) override {
    if (item == kFrom) from_ = mallinfo2().uordblks;
    if (item + 1 == kItems) to_ = mallinfo2().uordblks;
    TimedPicture timed;
    timed.startMs = SpanOf(item).startMs;
    timed.endMs = SpanOf(item).endMs;
    timed.picture = {4, 2, std::vector<uint8_t>(4 * 2 * 4, 255)};
    timed.source = {"a script of many lines.srt", static_cast<int32_t>(item + 1)};
    out.Take(std::move(timed));
  }
  // What the run holds more a packet, between the two items.
  double BytesAPacket() const {
    return (static_cast<double>(to_) - static_cast<double>(from_)) /
           static_cast<double>(kItems - 1 - kFrom);
  }

 private:
  std::size_t from_ = 0;
  std::size_t to_ = 0;
};

// What a conversion into a directory holds a packet written is its small entry for
// track.json: every picture's outcome (its place, notes, an emptied packet) was once kept
// until the end, about a kilobyte a packet, so that the largest track a directory holds passed
// a run's bound.
TEST(StreamedDirectory, HoldsLittleMoreThanTheEntryOfAPacketWritten) {
  if (mallinfo2().uordblks == 0) GTEST_SKIP() << "the heap tells nothing of what it holds";
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  ScratchDirectory scratch;
  Report report;
  ManyTinyPicturesPlan plan;
  DirectorySink sink(scratch / "track");
  const WrittenTrack written = sink.Finish(EncodePlanned(plan, reduce, 1, {}, sink, report), 1);
  EXPECT_EQ(written.packets, ManyTinyPicturesPlan::kItems);
  // The entry (48 bytes, in a vector that may double) and the item's empty slot.
  EXPECT_LT(plan.BytesAPacket(), 2.0 * sizeof(WrittenEntry) + 64);
}
#endif

TEST(StreamedDirectory, LeavesNothingWhenALaterPictureFails) {
  for (const int32_t jobs : {1, 3}) {
    ScratchDirectory scratch;
    std::atomic<int> calls{0};
    Report report;
    try {
      ConvertScriptToDirectory(Fixture("dialogue.srt"), SmallFrame(jobs), FailingOnTheFourth(calls),
                               scratch / "track", report);
      ADD_FAILURE() << jobs << " jobs: no error";
    } catch (const TrackError& error) {
      // The reducer's fault is told at the event whose picture it was.
      EXPECT_NE(std::string(error.what()).find("dialogue.srt:"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("the reducer gave up"), std::string::npos);
    }
    EXPECT_TRUE(ListDirectory(scratch.path()).empty()) << jobs << " jobs";
  }
}

TEST(StreamedDirectory, RefusesADirectoryThatHoldsSomethingBeforeRendering) {
  ScratchDirectory scratch;
  std::filesystem::create_directory(scratch / "track");
  testing::WriteAll(scratch / "track" / "keep.txt", "mine");
  RenderOptions options = SmallFrame(2);
  bool rendered = false;
  options.progress = [&](std::size_t, std::size_t) { rendered = true; };
  Report report;
  EXPECT_THROW(ConvertScriptToDirectory(Fixture("dialogue.srt"), options,
                                        testing::StandInReducer(testing::kWhiteBlackGrey),
                                        scratch / "track", report),
               TrackError);
  EXPECT_FALSE(rendered);
  EXPECT_EQ(ListDirectory(scratch / "track"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(ListDirectory(scratch.path()), std::vector<std::string>{"track"});
}

}  // namespace
}  // namespace xsub::track
