// Track directories: packets named in time order beside track.json, identical bytes for any
// job count, nothing left behind by a run that fails, and packets checked when read back.
#include <gtest/gtest.h>

#include "stand_in_reducer.h"
#include "track/directory/manifest.h"
#include "track/directory/writer.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::ListDirectory;
using testing::ReadAll;
using testing::ReadText;
using testing::ScratchDirectory;

// An opaque white square of side pixels with a black one-pixel frame.
RgbaPicture Square(int32_t side) {
  RgbaPicture picture{side, side, {}};
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
      const uint8_t value = edge ? 0 : 255;
      picture.rgba.insert(picture.rgba.end(), {value, value, value, 255});
    }
  }
  return picture;
}

Track ThreeSquares() {
  Track track;
  track.frameWidth = 720;
  track.frameHeight = 576;
  track.pictures.push_back({1000, 2000, 10, 20, Square(4), {"in.srt", 1, 2}});
  track.pictures.push_back({2000, 3500, 30, 40, Square(3), {"in.srt", 2, 6}});
  track.pictures.push_back({360000000 - 2000, 360000000 - 1, 0, 0, Square(6), {"in.srt", 3, 10}});
  return track;
}

TEST(TrackDirectory, WritesOnePacketPerPictureAndAManifest) {
  ScratchDirectory scratch;
  Report report;
  const Manifest written =
      WriteTrackDirectory(ThreeSquares(), testing::StandInReducer(testing::kWhiteBlackGrey),
                          scratch / "track", {}, report);
  EXPECT_EQ(ListDirectory(scratch.path()), (std::vector<std::string>{"track"}));
  EXPECT_EQ(ListDirectory(scratch / "track"),
            (std::vector<std::string>{"00001.xsub", "00002.xsub", "00003.xsub", "track.json"}));
  ASSERT_EQ(written.packets.size(), 3u);
  // 4 x 4 is its own size; 3 x 3 gains a transparent line to an even height.
  EXPECT_EQ(written.packets[0].geometry.height, 4);
  EXPECT_EQ(written.packets[1].geometry.width, 3);
  EXPECT_EQ(written.packets[1].geometry.height, 4);
  const std::vector<uint8_t> first = ReadAll(scratch / "track" / "00001.xsub");
  EXPECT_EQ(std::string(first.begin(), first.begin() + 27), "[00:00:01.000-00:00:02.000]");
  EXPECT_EQ(written.packets[0].byteCount, first.size());

  const std::string json = ReadText(scratch / "track" / "track.json");
  const std::string expectedStart =
      "{\n  \"version\": 1,\n  \"frame\": {\"width\": 720, \"height\": 576},\n  \"packets\": [\n"
      "    {\"file\": \"00001.xsub\", \"startMs\": 1000, \"endMs\": 2000, \"start\": "
      "\"00:00:01.000\", \"end\": \"00:00:02.000\", \"left\": 10, \"top\": 20, \"width\": 4, "
      "\"height\": 4, \"bytes\": " +
      std::to_string(first.size()) + ", \"palette\": [\"#";
  EXPECT_EQ(json.substr(0, expectedStart.size()), expectedStart);
  EXPECT_NE(json.find("\"start\": \"99:59:58.000\", \"end\": \"99:59:59.999\""), std::string::npos);
  EXPECT_NE(json.find("\"#ffffff\", \"#000000\", \"#808080\"], \"forced\": false}"),
            std::string::npos);

  const Manifest read = ReadTrackDirectory(scratch / "track");
  EXPECT_EQ(read.frameWidth, 720);
  ASSERT_EQ(read.packets.size(), 3u);
  EXPECT_EQ(read.packets[1].file, "00002.xsub");
  EXPECT_EQ(read.packets[1].startMs, 2000u);
  EXPECT_EQ(read.packets[1].geometry.left, 30);
  EXPECT_EQ(read.packets[1].palette[1], (Color{255, 255, 255}));
}

TEST(TrackDirectory, WritesTheSameBytesForAnyJobCount) {
  ScratchDirectory scratch;
  Track track = ThreeSquares();
  for (uint32_t i = 0; i < 40; ++i) {
    track.pictures.push_back({3600000 + i * 1000,
                              3600000 + i * 1000 + 500,
                              static_cast<int32_t>(i),
                              0,
                              Square(static_cast<int32_t>(3 + i % 9)),
                              {"in.srt"}});
  }
  std::sort(track.pictures.begin(), track.pictures.end(),
            [](const TimedPicture& a, const TimedPicture& b) { return a.startMs < b.startMs; });
  Report report;
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  WriteTrackDirectory(track, reduce, scratch / "one", {1}, report);
  WriteTrackDirectory(track, reduce, scratch / "eight", {8}, report);
  const std::vector<std::string> names = ListDirectory(scratch / "one");
  ASSERT_EQ(names.size(), 44u);
  EXPECT_EQ(ListDirectory(scratch / "eight"), names);
  for (const std::string& name : names) {
    EXPECT_EQ(ReadAll(scratch / "one" / name), ReadAll(scratch / "eight" / name)) << name;
  }
}

TEST(TrackDirectory, LeavesNothingWhenAPictureCannotBeEncoded) {
  ScratchDirectory scratch;
  Track track = ThreeSquares();
  // Alternating columns at this width code every pixel apart: a top field past 65,535 bytes.
  RgbaPicture stripes{4000, 66, {}};
  for (int32_t y = 0; y < 66; ++y) {
    for (int32_t x = 0; x < 4000; ++x) {
      const uint8_t value = x % 2 == 0 ? 255 : 0;
      stripes.rgba.insert(stripes.rgba.end(), {value, value, value, 255});
    }
  }
  track.pictures[1].picture = stripes;
  Report report;
  const Reduce reduce = testing::StandInReducer(testing::kWhiteBlackGrey);
  try {
    WriteTrackDirectory(track, reduce, scratch / "track", {2}, report);
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_EQ(std::string(error.what()),
              "in.srt:6: event 2: cannot encode the picture shown from 00:00:02.000: the top "
              "field codes to 66000 bytes, beyond the header's 65535");
  }
  EXPECT_TRUE(ListDirectory(scratch.path()).empty());

  report.keepGoing = true;
  const Manifest kept = WriteTrackDirectory(track, reduce, scratch / "track", {2}, report);
  ASSERT_EQ(kept.packets.size(), 2u);
  EXPECT_EQ(kept.packets[1].file, "00002.xsub");
  EXPECT_EQ(kept.packets[1].startMs, 360000000u - 2000);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].place.event, 2);
}

// What info and export refuse for its size is refused before it is written: a VobSub index of
// 530,000 lines once made a track of 530,000 packets and a 121 MB track.json that neither read.
TEST(TrackDirectory, RefusesATrackPastTheManifestsCaps) {
  struct Case {
    std::size_t packets;
    uint64_t jsonBytes;
    const char* fault;  // empty for none
  };
  const std::vector<Case> cases = {
      {kMaxManifestPackets, kMaxManifestBytes, ""},
      {kMaxManifestPackets + 1, 0, "holds more than the 524288 packets a track directory may"},
      {1, kMaxManifestBytes + 1,
       "would have a track.json of 67108865 bytes, more than the 67108864 a track directory may"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManifestCapFault(c.packets, c.jsonBytes).value_or(""), c.fault) << c.packets;
  }

  ScratchDirectory scratch;
  const std::string refusal = (scratch / "track").string() +
                              ": the track holds more than the 524288 packets a track directory "
                              "may; nothing was written";
  {
    // A packet streamed past the cap stops the run at once.
    TrackDirectoryWriter writer(scratch / "track");
    try {
      writer.WritePacket(kMaxManifestPackets, PacketNameDigits(kMaxManifestPackets + 1), {});
      ADD_FAILURE() << "no error";
    } catch (const TrackError& error) {
      EXPECT_EQ(error.what(), refusal);
    }
  }
  EXPECT_TRUE(ListDirectory(scratch.path()).empty());
  // A track given whole is refused before its first packet is written.
  EncodedTrack many;
  many.frameWidth = 720;
  many.frameHeight = 576;
  many.pictures.resize(kMaxManifestPackets + 1);
  try {
    WriteTrackDirectory(many, scratch / "track");
    ADD_FAILURE() << "no error";
  } catch (const TrackError& error) {
    EXPECT_EQ(error.what(), refusal);
  }
  EXPECT_TRUE(ListDirectory(scratch.path()).empty());
}

// Entries streamed past what track.json may hold stop the run at once, with the refusal the
// whole text would meet, rather than after every picture is encoded.
TEST(TrackDirectory, RefusesEntriesPastTheManifestsBytesAsTheyCome) {
  Report report;
  const EncodedTrack encoded =
      EncodeTrack(ThreeSquares(), testing::StandInReducer(testing::kWhiteBlackGrey), 1, report);
  ASSERT_EQ(encoded.pictures.size(), 3u);
  ScratchDirectory scratch;
  // An entry takes some 250 bytes: two fit, the third passes.
  constexpr uint64_t kCap = 600;
  {
    TrackDirectoryWriter writer(scratch / "track", kCap);
    writer.WritePacket(0, 5, encoded.pictures[0]);
    writer.WritePacket(1, 5, encoded.pictures[1]);
    try {
      writer.WritePacket(2, 5, encoded.pictures[2]);
      ADD_FAILURE() << "no error";
    } catch (const TrackError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(": the track would have a track.json of "), std::string::npos) << what;
      EXPECT_NE(what.find(" bytes, more than the 600 a track directory may; nothing was written"),
                std::string::npos)
          << what;
    }
  }
  EXPECT_TRUE(ListDirectory(scratch.path()).empty());
  // Names written with more digits than the count needs do not make a track that fits refused.
  TrackDirectoryWriter writer(scratch / "fits", kMaxManifestBytes);
  for (std::size_t i = 0; i < 3; ++i) writer.WritePacket(i, 9, encoded.pictures[i]);
  EXPECT_EQ(writer.Finish(encoded, 1).packets.size(), 3u);
  EXPECT_FALSE(ReadText(scratch / "fits" / kManifestName).empty());
}

// What the writer keeps of each packet until the end: a track of the most packets allowed holds
// it for every one of them at once.
TEST(TrackDirectory, KeepsLittleOfEachPacketWritten) {
  EXPECT_LE(sizeof(WrittenEntry), 48u);
  EXPECT_LE(sizeof(WrittenEntry) * kMaxManifestPackets, std::size_t{32} << 20);
}

TEST(TrackDirectory, RefusesADirectoryThatHoldsSomething) {
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch / "track");
  testing::WriteAll(scratch / "track" / "keep.txt", "mine");
  Report report;
  EXPECT_THROW(
      WriteTrackDirectory(ThreeSquares(), testing::StandInReducer(testing::kWhiteBlackGrey),
                          scratch / "track", {}, report),
      TrackError);
  EXPECT_EQ(ListDirectory(scratch / "track"), (std::vector<std::string>{"keep.txt"}));
  EXPECT_EQ(ListDirectory(scratch.path()), (std::vector<std::string>{"track"}));
  // An empty directory is taken as made for the output.
  std::filesystem::create_directories(scratch / "empty");
  WriteTrackDirectory(ThreeSquares(), testing::StandInReducer(testing::kWhiteBlackGrey),
                      scratch / "empty", {}, report);
  EXPECT_EQ(ListDirectory(scratch / "empty").size(), 4u);
}

TEST(TrackDirectory, RefusesPicturesThatOverlapInTime) {
  ScratchDirectory scratch;
  Track track = ThreeSquares();
  track.pictures[1].startMs = 1999;
  Report report;
  EXPECT_THROW(WriteTrackDirectory(track, testing::StandInReducer(testing::kWhiteBlackGrey),
                                   scratch / "track", {}, report),
               TrackError);
  EXPECT_TRUE(ListDirectory(scratch.path()).empty());
}

TEST(TrackDirectory, RefusesAReducerThatChangesTheSize) {
  ScratchDirectory scratch;
  Report report;
  const Reduce shrink = [](const RgbaPicture&) { return IndexedPicture{1, 2, {0, 1}, {}, {}}; };
  try {
    WriteTrackDirectory(ThreeSquares(), shrink, scratch / "track", {}, report);
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_STREQ(error.what(),
                 "in.srt:2: event 1: the colour reducer returned a picture of another size");
  }
}

TEST(TrackDirectory, RefusesAReducerThatGivesAnIndexAbove3) {
  ScratchDirectory scratch;
  Report report;
  // Of the right size, but one pixel of the 4 x 4 square holds 7: the encoder's packer finds it.
  const Reduce seven = [](const RgbaPicture& picture) {
    IndexedPicture indexed{
        picture.width, picture.height, std::vector<uint8_t>(picture.rgba.size() / 4, 1), {}, {}};
    indexed.indices.back() = 7;
    return indexed;
  };
  try {
    WriteTrackDirectory(ThreeSquares(), seven, scratch / "track", {}, report);
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_STREQ(error.what(),
                 "in.srt:2: event 1: cannot encode the picture shown from 00:00:01.000: pixel 3 of "
                 "row 3 holds 7; palette indices run from 0 to 3");
  }
}

TEST(TrackManifest, ChecksThatEachPacketIsThere) {
  ScratchDirectory scratch;
  Report report;
  WriteTrackDirectory(ThreeSquares(), testing::StandInReducer(testing::kWhiteBlackGrey),
                      scratch / "track", {}, report);
  std::filesystem::resize_file(scratch / "track" / "00002.xsub", 10);
  std::filesystem::remove(scratch / "track" / "00003.xsub");
  try {
    ReadTrackDirectory(scratch / "track");
    FAIL() << "no error";
  } catch (const TrackError& error) {
    EXPECT_NE(std::string(error.what()).find("packet 2 (00002.xsub): holds 10 bytes"),
              std::string::npos)
        << error.what();
  }
  EXPECT_THROW(ReadTrackDirectory(scratch / "nothing"), TrackError);
}

}  // namespace
}  // namespace xsub::track
