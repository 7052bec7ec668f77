// Disc tracks whole: VobSub pictures that keep every pixel and colour, damaged PGS and VobSub
// streams told at their byte offset and time and left out in keep-going mode, the same bytes
// for any job count, and the .sub read only beside its .idx.
#include "track/disc/disc_track.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "stand_in_reducer.h"
#include "support/disc/disc_samples.h"
#include "track/pgs/pgs_track.h"
#include "track/picture/packet_pixels.h"
#include "track_test_util.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

using testing::ScratchDirectory;
using xsub::testing::PgsWriter;
using xsub::testing::VobSubUnitToWrite;

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  testing::WriteAll(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void WriteVobSubFiles(const ScratchDirectory& dir, const xsub::testing::VobSubFilesBytes& files,
                      const std::string& stem = "in") {
  testing::WriteAll(dir / (stem + ".idx"), files.idx);
  WriteBytes(dir / (stem + ".sub"), files.sub);
}

// A reducer that must not be called: pictures that map exactly skip it.
Reduce CountingReducer(std::atomic<int>& calls) {
  const Reduce stand =
      testing::StandInReducer({Color{255, 255, 255}, Color{0, 0, 0}, Color{128, 128, 128}});
  return [&calls, stand](const RgbaPicture& picture) {
    ++calls;
    return stand(picture);
  };
}

TEST(DiscTrack, VobSubPicturesOfOpaqueInksKeepEveryPixelAndColour) {
  ScratchDirectory dir;
  WriteVobSubFiles(dir, xsub::testing::SampleVobSub());
  const std::vector<VobSubUnitToWrite> units = xsub::testing::SampleVobSubUnits();
  const std::array<uint32_t, 16> palette = xsub::testing::SampleVobSubPalette();
  std::size_t checked = 0;
  for (const int32_t trackIndex : {0, 1}) {
    DiscReadOptions options;
    options.trackIndex = trackIndex;
    std::atomic<int> calls{0};
    Report report;
    const EncodedTrack track =
        ConvertDiscTrack(dir / "in.idx", options, CountingReducer(calls), report);
    std::size_t picture = 0;
    int soft = 0;
    for (const VobSubUnitToWrite& unit : units) {
      if (unit.track != trackIndex) continue;
      ASSERT_LT(picture, track.pictures.size());
      const EncodedPicture& encoded = track.pictures[picture++];
      EXPECT_EQ(encoded.startMs, unit.ms);
      EXPECT_EQ(encoded.left, unit.x);
      EXPECT_EQ(encoded.top, unit.y);
      if (unit.alpha != std::array<uint8_t, 4>{0, 15, 15, 15}) {
        ++soft;  // partial contrast: through the reducer
        continue;
      }
      const DecodedPacket decoded = DecodePacket(encoded.packet.bytes(), {});
      ASSERT_EQ(decoded.width, unit.width);
      // Index 0 transparent and 1 to 3 opaque in distinct colours keep their numbers; the odd
      // last line a packet needs padded is transparent.
      for (int y = 0; y < unit.height; ++y) {
        for (int x = 0; x < unit.width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * unit.width + x);
          ASSERT_EQ(decoded.indices[at], unit.indices[at])
              << "unit at " << unit.ms << " ms, " << x << "," << y;
        }
      }
      for (std::size_t index = 1; index < 4; ++index) {
        const uint32_t rgb = palette[unit.colors[index]];
        EXPECT_EQ(decoded.header.palette[index],
                  (Color{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                         static_cast<uint8_t>(rgb)}));
      }
      ++checked;
    }
    EXPECT_EQ(picture, track.pictures.size());
    EXPECT_EQ(calls.load(), soft) << "track " << trackIndex;
  }
  EXPECT_EQ(checked, 5u);
}

TEST(DiscTrack, EncodesTheSameBytesForAnyJobCount) {
  ScratchDirectory dir;
  WriteVobSubFiles(dir, xsub::testing::SampleVobSub());
  WriteBytes(dir / "in.sup", xsub::testing::SamplePgs());
  for (const char* name : {"in.sup", "in.idx"}) {
    std::vector<std::vector<uint8_t>> runs;
    for (const int32_t jobs : {1, 3, 8}) {
      DiscReadOptions options;
      options.jobs = jobs;
      Report report;
      const EncodedTrack track =
          ConvertDiscTrack(dir / name, options, PictureByPictureReducer(), report);
      std::vector<uint8_t> all;
      for (const EncodedPicture& picture : track.pictures) {
        all.insert(all.end(), picture.packet.bytes().begin(), picture.packet.bytes().end());
      }
      runs.push_back(all);
    }
    EXPECT_EQ(runs[0], runs[1]) << name;
    EXPECT_EQ(runs[0], runs[2]) << name;
  }
}

// The library's reducer is given a disc's pictures as palette indices alone, never drawn as
// RGBA; a reducer that does not take them is given RGBA. Both give the same packets.
TEST(DiscTrack, GivesIndicesAloneOnlyToAReducerThatTakesThem) {
  ScratchDirectory dir;
  WriteVobSubFiles(dir, xsub::testing::SampleVobSub());
  WriteBytes(dir / "in.sup", xsub::testing::SamplePgs());
  const Reduce library = PictureByPictureReducer();
  for (const char* name : {"in.sup", "in.idx"}) {
    std::atomic<int> alone = 0;
    std::atomic<int> drawn = 0;
    const Reduce taking =
        Reduce::TakingPaletted([&](const RgbaPicture& picture, Reduce::PreviousColors previous) {
          if (picture.rgba.empty() && picture.paletted) ++alone;
          return library(picture, previous);
        });
    const Reduce foreign = [&](const RgbaPicture& picture, Reduce::PreviousColors previous) {
      if (picture.rgba.size() ==
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
        ++drawn;
      }
      return library(picture, previous);
    };
    Report report;
    const EncodedTrack fast = ConvertDiscTrack(dir / name, {}, taking, report);
    const EncodedTrack slow = ConvertDiscTrack(dir / name, {}, foreign, report);
    EXPECT_GT(alone.load(), 0) << name;
    EXPECT_EQ(alone.load(), drawn.load()) << name;
    ASSERT_EQ(fast.pictures.size(), slow.pictures.size()) << name;
    for (std::size_t i = 0; i < fast.pictures.size(); ++i) {
      EXPECT_TRUE(std::equal(
          fast.pictures[i].packet.bytes().begin(), fast.pictures[i].packet.bytes().end(),
          slow.pictures[i].packet.bytes().begin(), slow.pictures[i].packet.bytes().end()))
          << name << ", picture " << i;
    }
  }
}

TEST(DiscTrack, ReadsTheSamePicturesAsItConverts) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.sup", xsub::testing::SamplePgs());
  Report report;
  const Track track = ReadDiscTrack(dir / "in.sup", {}, report);
  const Reduce reduce = PictureByPictureReducer();
  const EncodedTrack whole = EncodeTrack(track, reduce, 1, report);
  const EncodedTrack converted = ConvertDiscTrack(dir / "in.sup", {}, reduce, report);
  ASSERT_EQ(whole.pictures.size(), converted.pictures.size());
  for (std::size_t i = 0; i < whole.pictures.size(); ++i) {
    EXPECT_EQ(std::vector<uint8_t>(whole.pictures[i].packet.bytes().begin(),
                                   whole.pictures[i].packet.bytes().end()),
              std::vector<uint8_t>(converted.pictures[i].packet.bytes().begin(),
                                   converted.pictures[i].packet.bytes().end()));
  }
}

// A stream of three display sets, the middle one made by damage(writer), which returns the
// offset its fault is told at.
struct PgsDamage {
  const char* name;
  std::function<std::size_t(PgsWriter&)> damage;
  const char* time;
  const char* says;
};

const std::vector<xsub::testing::PgsEntry> kPalette = {{1, 235, 128, 128, 255}};

std::vector<uint8_t> Box(int width, int height) {
  return std::vector<uint8_t>(static_cast<std::size_t>(width * height), 1);
}

std::vector<uint8_t> StreamWith(const PgsDamage& c, std::size_t& offset) {
  PgsWriter writer;
  writer.EpochWith(90000, 1920, 1080, kPalette, {{10, 10, 4, 2, Box(4, 2)}});
  offset = c.damage(writer);
  writer.EpochWith(270000, 1920, 1080, kPalette, {{30, 10, 4, 2, Box(4, 2)}});
  writer.Clear(360000, 1920, 1080);
  return writer.bytes();
}

std::size_t Here(const PgsWriter& writer) { return writer.bytes().size(); }

TEST(DiscTrack, TellsEachDamagedDisplaySetAtItsOffsetAndTime) {
  using xsub::testing::kPgsEpochStart;
  using xsub::testing::kPgsNormal;
  const PgsDamage cases[] = {
      {"cut short",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.Composition(180000, 1920, 1080, kPgsNormal, false, 0, {{0, 20, 20, false, {}}});
         w.Palette(180000, 0, kPalette);
         return at;
       },
       "00:00:02.000", "display set 2: the display set is cut short: a new one begins"},
      {"an object never defined",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.Composition(180000, 1920, 1080, kPgsNormal, false, 0, {{7, 20, 20, false, {}}});
         w.End(180000);
         return at;
       },
       "00:00:02.000", "it shows object 7, never defined"},
      {"a palette never defined",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.Composition(180000, 1920, 1080, kPgsNormal, false, 3, {{0, 20, 20, false, {}}});
         w.End(180000);
         return at;
       },
       "00:00:02.000", "it shows palette 3, never defined"},
      {"a palette out of range",
       [](PgsWriter& w) {
         w.Composition(180000, 1920, 1080, kPgsNormal, false, 0, {{0, 20, 20, false, {}}});
         const std::size_t at = Here(w);
         w.Palette(180000, 9, kPalette);
         w.End(180000);
         return at;
       },
       "00:00:02.000", "palette 9 is out of range (0 to 7)"},
      {"a run-length code past its object",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.Composition(180000, 1920, 1080, kPgsEpochStart, false, 0, {{0, 20, 20, false, {}}});
         w.Palette(180000, 0, kPalette);
         w.Object(180000, 0, 2, 1, {0x00, 0x83, 0x01, 0x00, 0x00});  // 3 pixels on a line of 2
         w.End(180000);
         return at;
       },
       "00:00:02.000", "object 0: the run-length code overruns line 1 of the 2 x 1 object"},
      {"a time that goes back",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.EpochWith(45000, 1920, 1080, kPalette, {{10, 10, 4, 2, Box(4, 2)}});
         return at;
       },
       "00:00:00.500", "its time goes back, before the 00:00:01.000 of display set 1"},
      {"a 65535 x 65535 object of 20 bytes",
       [](PgsWriter& w) {
         w.Composition(180000, 1920, 1080, kPgsEpochStart, false, 0, {{0, 0, 0, false, {}}});
         const std::size_t at = Here(w);
         w.Object(180000, 0, 65535, 65535, std::vector<uint8_t>(20, 1));
         w.End(180000);
         return at;
       },
       "00:00:02.000", "object 0 of 65535 x 65535 is refused"},
      {"a 1920 x 1080 object of 20 bytes",
       [](PgsWriter& w) {
         w.Composition(180000, 1920, 1080, kPgsEpochStart, false, 0, {{0, 0, 0, false, {}}});
         const std::size_t at = Here(w);
         w.Object(180000, 0, 1920, 1080, std::vector<uint8_t>(20, 1));
         w.End(180000);
         return at;
       },
       "00:00:02.000", "its 20 bytes of run-length code cannot cover its lines"},
      {"an object outside the frame",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.EpochWith(180000, 1920, 1080, kPalette, {{1900, 10, 40, 2, Box(40, 2)}});
         return at;
       },
       "00:00:02.000", "object 0 (40 x 2 at 1900,10) reaches outside the 1920 x 1080 frame"},
      {"three objects in one composition",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.EpochWith(
             180000, 1920, 1080, kPalette,
             {{10, 10, 4, 2, Box(4, 2)}, {20, 10, 4, 2, Box(4, 2)}, {30, 10, 4, 2, Box(4, 2)}});
         return at;
       },
       "00:00:02.000", "the composition names 3 objects, more than the 2 a display set may show"},
      {"one object named eight times",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.Composition(180000, 1920, 1080, kPgsEpochStart, false, 0,
                       std::vector<xsub::testing::PgsPlacement>(8, {0, 20, 20, false, {}}));
         w.Palette(180000, 0, kPalette);
         w.Object(180000, 0, 4, 2, xsub::testing::EncodePgsRle(Box(4, 2), 4, 2));
         w.End(180000);
         return at;
       },
       "00:00:02.000", "the composition names 8 objects, more than the 2 a display set may show"},
      {"three windows",
       [](PgsWriter& w) {
         w.Composition(180000, 1920, 1080, kPgsNormal, false, 0, {{0, 20, 20, false, {}}});
         const std::size_t at = Here(w);
         std::vector<uint8_t> windows{3};
         for (uint8_t id = 0; id < 3; ++id) {
           xsub::testing::AppendBytes(
               windows, {id, 0, 10, 0, static_cast<uint8_t>(10 + id * 10), 0, 4, 0, 2});
         }
         w.Segment(180000, 0x17, windows);
         w.End(180000);
         return at;
       },
       "00:00:02.000", "the window definition names 3 windows, more than the 2 a display set may"},
      {"a crop outside the object",
       [](PgsWriter& w) {
         const std::size_t at = Here(w);
         w.Composition(180000, 1920, 1080, kPgsEpochStart, false, 0,
                       {{0, 20, 20, false, xsub::testing::PgsCrop{2, 0, 4, 2}}});
         w.Palette(180000, 0, kPalette);
         w.Object(180000, 0, 4, 2, xsub::testing::EncodePgsRle(Box(4, 2), 4, 2));
         w.End(180000);
         return at;
       },
       "00:00:02.000", "its crop of object 0 (4 x 2 at 2,0) reaches outside the 4 x 2 object"},
  };
  for (const PgsDamage& c : cases) {
    std::size_t offset = 0;
    const std::vector<uint8_t> stream = StreamWith(c, offset);
    const std::string where = "in.sup: byte " + std::to_string(offset) + ", " + c.time + ": ";
    Report strict;
    try {
      const DiscTrack disc = ReadPgsStream(stream, "in.sup", {}, {}, strict);
      DecodeDiscTrack(disc, 1, strict);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const TrackError& error) {
      const std::string text = error.what();
      EXPECT_EQ(text.rfind(where, 0), 0u) << c.name << ": " << text;
      EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
    }
    Report lenient;
    lenient.keepGoing = true;
    const DiscTrack disc = ReadPgsStream(stream, "in.sup", {}, {}, lenient);
    const Track track = DecodeDiscTrack(disc, 1, lenient);
    EXPECT_EQ(lenient.problems.size(), 1u) << c.name;
    if (track.pictures.size() != 2) {
      ADD_FAILURE() << c.name << ": " << track.pictures.size() << " pictures";
      continue;
    }
    EXPECT_EQ(track.pictures[0].startMs, 1000u) << c.name;
    EXPECT_EQ(track.pictures[1].startMs, 3000u) << c.name;
  }
}

// A stream that ends inside a display set may be an unfinished copy: refused, saying that
// --keep-going converts what comes before the cut.
TEST(DiscTrack, KeepsWhatComesBeforeAStreamCutInsideADisplaySet) {
  const struct {
    const char* name;
    std::size_t keep;  // bytes of the third set kept
    const char* time;  // of the last set read, or of the cut segment's whole header
    const char* says;  // told at the third set's composition
  } cases[] = {
      {"inside a segment header", 5, "00:00:02.000", "the stream ends inside a segment header"},
      {"inside a segment", 20, "00:00:03.000", "the stream ends inside a segment of 19 bytes"},
      {"before the end segment", 13 + 19 + 13 + 10, "00:00:03.000",
       "display set 3: the display set is cut short: the stream ends before its end segment"},
  };
  PgsWriter writer;
  writer.EpochWith(90000, 1920, 1080, kPalette, {{10, 10, 4, 2, Box(4, 2)}});
  writer.Clear(180000, 1920, 1080);
  const std::size_t cut = writer.bytes().size();
  writer.Composition(270000, 1920, 1080, xsub::testing::kPgsNormal, false, 0,
                     {{0, 10, 10, false, {}}});
  writer.Window(270000, 0, 0, 1920, 1080);
  writer.End(270000);
  for (const auto& c : cases) {
    std::vector<uint8_t> stream = writer.bytes();
    stream.resize(cut + c.keep);
    const std::string where = "in.sup: byte " + std::to_string(cut) + ", " + c.time + ": ";
    Report strict;
    try {
      ReadPgsStream(stream, "in.sup", {}, {}, strict);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const TrackError& error) {
      const std::string text = error.what();
      EXPECT_EQ(text.rfind(where, 0), 0u) << c.name << ": " << text;
      EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
      EXPECT_NE(text.find("(--keep-going converts the pictures before the cut)"), std::string::npos)
          << c.name << ": " << text;
    }
    Report lenient;
    lenient.keepGoing = true;
    const DiscTrack disc = ReadPgsStream(stream, "in.sup", {}, {}, lenient);
    EXPECT_EQ(disc.pictures.size(), 1u) << c.name;
    EXPECT_EQ(lenient.problems.size(), 1u) << c.name;
  }
}

// Three English units at 1, 3 and 5 s; the middle one, b, is damaged by each case.
struct VobSubDamage {
  const char* name;
  std::function<void(std::vector<VobSubUnitToWrite>&)> units;
  std::function<void(xsub::testing::VobSubFilesBytes&)> files;
  const char* says;
  bool dropsLast = false;  // the damage ends the stream: the last unit is the one lost
  uint64_t offset = 0;     // where the fault is told, when not at the damaged unit's pack
};

VobSubUnitToWrite Unit(uint32_t ms, int width, int height) {
  return xsub::testing::StrokeUnit(ms, width, height);
}

void ReplaceInIndex(std::string& idx, const std::string& from, const std::string& to) {
  const std::size_t at = idx.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  idx.replace(at, from.size(), to);
}

TEST(DiscTrack, TellsEachDamagedVobSubUnitAtItsOffsetAndTime) {
  const auto none = [](auto&) {};
  const VobSubDamage cases[] = {
      {"a .sub cut short", none,
       [](xsub::testing::VobSubFilesBytes& f) { f.sub.erase(f.sub.end() - 2000, f.sub.end()); },
       "a packet at byte 4110 runs past the end of the stream", true},
      {"packs out of order", [](std::vector<VobSubUnitToWrite>& u) { u[1] = Unit(3000, 700, 60); },
       [](xsub::testing::VobSubFilesBytes& f) {
         // b spans the second and third packs: swap them.
         std::swap_ranges(f.sub.begin() + 2048, f.sub.begin() + 4096, f.sub.begin() + 4096);
       },
       "carries no PTS: packs out of order"},
      {"an offset past the .sub", none,
       [](xsub::testing::VobSubFilesBytes& f) {
         ReplaceInIndex(f.idx, "filepos: 000000800", "filepos: 000100000");
       },
       "past the end of the picture data, of 6144 bytes", false, 0x100000},
      {"a field's code past its line",
       [](std::vector<VobSubUnitToWrite>& u) {
         u[1].rawUnit = xsub::testing::EncodeVobSubUnit(u[1]);
         // The area's right edge moved 8 pixels in: every line of the fields is now too long.
         const std::size_t area = (std::size_t{u[1].rawUnit[2]} << 8 | u[1].rawUnit[3]) + 11;
         ASSERT_EQ(u[1].rawUnit[area], 0x05);
         u[1].rawUnit[area + 3] = static_cast<uint8_t>(u[1].rawUnit[area + 3] - 8);
       },
       none, "field's code overruns line 1"},
      {"a palette entry the .idx does not give",
       [](std::vector<VobSubUnitToWrite>& u) {
         for (VobSubUnitToWrite& unit : u) unit.colors = {0, 1, 2, 2};
         u[1].colors = {0, 1, 2, 3};
       },
       [](xsub::testing::VobSubFilesBytes& f) {
         const std::size_t line = f.idx.find("palette: ");
         f.idx.replace(line, f.idx.find('\n', line) - line, "palette: 000000, f0f0f0, 202020");
       },
       "index 3 shows palette entry 3, out of the 3 the index gives"},
      {"a unit that never starts",
       [](std::vector<VobSubUnitToWrite>& u) {
         u[1].rawUnit = xsub::testing::EncodeVobSubUnit(u[1]);
         const std::size_t control = std::size_t{u[1].rawUnit[2]} << 8 | u[1].rawUnit[3];
         u[1].rawUnit[control + 4] = 0x02;  // its start made a stop
       },
       none, "the unit never starts its display"},
  };
  for (const VobSubDamage& c : cases) {
    std::vector<VobSubUnitToWrite> units = {Unit(1000, 40, 10), Unit(3000, 40, 10),
                                            Unit(5000, 40, 10)};
    c.units(units);
    xsub::testing::VobSubFilesBytes files =
        xsub::testing::WriteVobSub(units, {"en"}, xsub::testing::SampleVobSubPalette(), 720, 576);
    c.files(files);
    ScratchDirectory dir;
    WriteVobSubFiles(dir, files);
    const std::size_t damaged = c.dropsLast ? 2 : 1;
    const std::string filepos = std::to_string(c.offset != 0 ? c.offset : damaged * 2048);
    const std::string time = c.dropsLast ? "00:00:05.000" : "00:00:03.000";
    const std::string where = (dir / "in.sub").string() + ": byte " + filepos + ", " + time;
    Report strict;
    try {
      ConvertDiscTrack(dir / "in.idx", {}, PictureByPictureReducer(), strict);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const TrackError& error) {
      const std::string text = error.what();
      EXPECT_EQ(text.rfind(where, 0), 0u) << c.name << ": " << text;
      EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
    }
    Report lenient;
    lenient.keepGoing = true;
    const EncodedTrack track =
        ConvertDiscTrack(dir / "in.idx", {}, PictureByPictureReducer(), lenient);
    EXPECT_EQ(lenient.problems.size(), 1u) << c.name;
    EXPECT_EQ(track.pictures.size(), 2u) << c.name;
  }
}

TEST(DiscTrack, ReadsTheSubOnlyAsARegularFileBesideItsIndex) {
  ScratchDirectory dir;
  const xsub::testing::VobSubFilesBytes files = xsub::testing::SampleVobSub();
  std::filesystem::create_directories(dir / "elsewhere");
  testing::WriteAll(dir / "in.idx", files.idx);
  WriteBytes(dir / "elsewhere" / "real.sub", files.sub);
  std::filesystem::create_symlink(dir / "elsewhere" / "real.sub", dir / "in.sub");
  Report report;
  try {
    ConvertDiscTrack(dir / "in.idx", {}, PictureByPictureReducer(), report);
    ADD_FAILURE() << "a linked .sub was read";
  } catch (const TrackError& error) {
    EXPECT_NE(std::string(error.what()).find("is a symbolic link"), std::string::npos)
        << error.what();
  }
  std::filesystem::remove(dir / "in.sub");
  ASSERT_EQ(mkfifo((dir / "in.sub").c_str(), 0600), 0);
  EXPECT_THROW(ConvertDiscTrack(dir / "in.idx", {}, PictureByPictureReducer(), report), TrackError);
}

// A .sup is read a piece at a time, and only as a regular file of at most 1 GB: nothing else
// is read from, or waited on.
TEST(DiscTrack, ReadsAPgsStreamOnlyAsARegularFileOfItsCap) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* says;
  } cases[] = {
      {"nothing there", [](const std::filesystem::path&) {}, ": cannot open: No such file"},
      {"a directory", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
       ": is a directory, not a file"},
      {"a FIFO", [](const std::filesystem::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
       ": is not a regular file"},
      {"an empty file", [](const std::filesystem::path& f) { WriteBytes(f, {}); },
       ": the file is empty"},
      {"a sparse file past 1 GB",
       [](const std::filesystem::path& f) {
         WriteBytes(f, xsub::testing::SamplePgs());
         std::filesystem::resize_file(f, (uint64_t{1} << 30) + 1);
       },
       ": holds more than 1073741824 bytes, more than a file of its kind may"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    const std::filesystem::path file = dir / "in.sup";
    c.make(file);
    Report report;
    try {
      ReadPgsFromFile(file, {}, report);
      ADD_FAILURE() << c.name << ": read";
    } catch (const TrackError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(file.string() + c.says, 0), 0u)
          << c.name << ": " << error.what();
    }
  }
  ScratchDirectory dir;
  WriteBytes(dir / "in.sup", xsub::testing::SamplePgs());
  Report report;
  EXPECT_EQ(ReadPgsFromFile(dir / "in.sup", {}, report).pictures.size(), 4u);
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files.emplace_back(entry.path().filename().string(), testing::ReadAll(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(DiscTrack, WritesTheSameFilesStreamingAsApart) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.sup", xsub::testing::SamplePgs());
  DiscReadOptions options;
  options.jobs = 4;
  Report report;
  const Reduce reduce = PictureByPictureReducer();
  ConvertDiscTrackToDirectory(dir / "in.sup", options, reduce, dir / "streamed", report);
  WriteTrackDirectory(ConvertDiscTrack(dir / "in.sup", options, reduce, report), dir / "apart", 1);
  EXPECT_EQ(Files(dir / "streamed"), Files(dir / "apart"));
  // A damaged picture met after others were written leaves no directory behind.
  std::vector<uint8_t> stream = xsub::testing::SamplePgs();
  PgsWriter tail;
  tail.Composition(900000, 1920, 1080, xsub::testing::kPgsEpochStart, false, 0,
                   {{0, 0, 0, false, {}}});
  tail.Palette(900000, 0, kPalette);
  tail.Object(900000, 0, 2, 1, {0x00, 0x83, 0x01, 0x00, 0x00});
  tail.End(900000);
  stream.insert(stream.end(), tail.bytes().begin(), tail.bytes().end());
  WriteBytes(dir / "bad.sup", stream);
  EXPECT_THROW(ConvertDiscTrackToDirectory(dir / "bad.sup", options, reduce, dir / "bad", report),
               TrackError);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad"));
}

}  // namespace
}  // namespace xsub::track

namespace xsub::track {
namespace {

TEST(DiscTrack, GivesAPaletteFadeTheColoursOfThePictureItFades) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.sup", xsub::testing::SamplePgs());
  // The sample's pictures: at 1 s, its fade by a new palette at 2 s, two objects at 4 s and a
  // forced one at 7 s. The reducer is called in time order with one job.
  std::vector<std::optional<std::array<Color, 3>>> previous;
  const Reduce reduce = [&previous](const RgbaPicture& picture, Reduce::PreviousColors before) {
    previous.push_back(before != nullptr ? std::optional(*before) : std::nullopt);
    IndexedPicture out{
        picture.width, picture.height, std::vector<uint8_t>(picture.rgba.size() / 4, 1), {}, {}};
    out.colors[0] = {static_cast<uint8_t>(previous.size()), 0, 0};
    return out;
  };
  Report report;
  ConvertDiscTrack(dir / "in.sup", {}, reduce, report);
  ASSERT_EQ(previous.size(), 4u);
  EXPECT_FALSE(previous[0].has_value());
  ASSERT_TRUE(previous[1].has_value());
  EXPECT_EQ((*previous[1])[0], (Color{1, 0, 0}));  // what the first picture's reduction chose
  EXPECT_FALSE(previous[2].has_value());
  EXPECT_FALSE(previous[3].has_value());
}

}  // namespace
}  // namespace xsub::track
