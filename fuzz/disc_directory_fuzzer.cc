// A disc's track made into a track directory and read back as info and export read it. The
// input's first byte chooses the stream (its low bit: PGS, or VobSub split as vobsub_fuzzer
// splits it) and the jobs (1 to 3); the rest is the stream, in frames up to 3840 x 2160.
// Whatever the stream: a track that is written is one info finds nothing wrong with, whose
// manifest gives back each packet's times, place and forced mark and the track's language; and
// export turns it into a BDN XML index that reads back, a forced event for each forced packet.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disc_checks.h"
#include "fuzz_support.h"
#include "track/base/files.h"
#include "track/base/video_format.h"
#include "track/bdn/xml_reader.h"
#include "track/disc/disc_track.h"
#include "track/pgs/pgs_track.h"
#include "track/pipeline/directory_sink.h"
#include "track/pipeline/pipeline.h"
#include "track/vobsub/vobsub_index.h"
#include "track/vobsub/vobsub_track.h"
#include "work_directory.h"
#include "xsub/track.hpp"

namespace xsub::fuzz {
namespace {

namespace fs = std::filesystem;

// Cheap and steady: a colour's index from its sum, so that the cost of a run is the disc
// reader's and the writer's (the colour reducer has a target of its own).
track::IndexedPicture SumReduce(const track::RgbaPicture& picture) {
  track::IndexedPicture indexed{picture.width, picture.height, {}, {}, {}};
  indexed.colors = {{{255, 255, 255}, {0, 0, 0}, {128, 128, 128}}};
  indexed.indices.reserve(picture.rgba.size() / 4);
  for (std::size_t at = 0; at + 3 < picture.rgba.size(); at += 4) {
    const int sum = picture.rgba[at] + picture.rgba[at + 1] + picture.rgba[at + 2];
    indexed.indices.push_back(picture.rgba[at + 3] < 128 ? uint8_t{0}
                                                         : static_cast<uint8_t>(1 + sum % 3));
  }
  return indexed;
}

track::DiscTrack ReadStream(bool vobSub, const ExactBlock& stream, track::Report& report) {
  track::DiscReadOptions options;
  options.fallbackWidth = 1920;
  options.fallbackHeight = 1080;
  if (!vobSub) {
    const std::shared_ptr<const void> owner(stream.data(), [](const void*) {});
    return track::ReadPgsStream({stream.data(), stream.size()}, "in.sup", options, FuzzLimits(),
                                report, owner);
  }
  const std::size_t size = stream.size();
  const std::size_t idxSize =
      size < 2 ? 0
               : std::min<std::size_t>((std::size_t{stream.data()[0]} << 8) | stream.data()[1],
                                       size - 2);
  const std::string_view text(reinterpret_cast<const char*>(stream.data()) + (size < 2 ? 0 : 2),
                              idxSize);
  const track::VobSubIndex index = track::ParseVobSubIndex(text, "in.idx", report);
  const track::VobSubLanguage& language = track::ChooseVobSubLanguage(index, options, "in.idx");
  const std::size_t subStart = std::min(size, 2 + idxSize);
  return track::ReadVobSubLanguage(index, language, {stream.data() + subStart, size - subStart},
                                   "in.idx", "in.sub", options, FuzzLimits(), report);
}

void CheckWritten(const track::DiscTrack& disc, const track::EncodedTrack& encoded,
                  const track::Manifest& written, const track::Manifest& read) {
  std::map<uint32_t, bool> forcedAt;
  for (const track::PlannedPicture& planned : disc.pictures)
    forcedAt[planned.startMs] = planned.forced;
  XSUB_FUZZ_CHECK(read.frameWidth == disc.frameWidth && read.frameHeight == disc.frameHeight,
                  "the frame of %d x %d reads back as %d x %d", disc.frameWidth, disc.frameHeight,
                  read.frameWidth, read.frameHeight);
  XSUB_FUZZ_CHECK(read.language == disc.language && written.language == disc.language,
                  "the language \"%s\" reads back as \"%s\"", disc.language.c_str(),
                  read.language.c_str());
  XSUB_FUZZ_CHECK(read.packets.size() == encoded.pictures.size() &&
                      written.packets.size() == encoded.pictures.size(),
                  "%zu pictures, %zu packets read back", encoded.pictures.size(),
                  read.packets.size());
  for (std::size_t i = 0; i < read.packets.size(); ++i) {
    const track::PacketEntry& entry = read.packets[i];
    const track::EncodedPicture& picture = encoded.pictures[i];
    XSUB_FUZZ_CHECK(entry.startMs == picture.startMs && entry.endMs == picture.endMs &&
                        entry.geometry.left == picture.left && entry.geometry.top == picture.top,
                    "packet %zu reads back at other times or another place", i);
    const auto planned = forcedAt.find(picture.startMs);
    XSUB_FUZZ_CHECK(planned != forcedAt.end(), "packet %zu starts where no picture did", i);
    XSUB_FUZZ_CHECK(entry.forced == planned->second && written.packets[i].forced == entry.forced,
                    "packet %zu: forced %d, its picture %d", i, entry.forced, planned->second);
  }
}

std::size_t CountOf(std::string_view text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Export at the frame's usual rate; an index convert takes back, with a forced event for each
// forced packet it keeps.
void CheckExport(const WorkDirectory& work, const track::Manifest& manifest) {
  track::Report report;
  try {
    track::WriteBdnXml(work.root() / "track", work.root() / "out", {}, report);
  } catch (const track::TrackError& error) {
    // Packets all shorter than a frame are all an export may refuse of a good track.
    XSUB_FUZZ_CHECK(
        std::string_view(error.what()).find("no packet lasts a frame") != std::string_view::npos,
        "export refused a track info passed: %s", error.what());
    return;
  }
  // A frame wider or taller than any BDN names is told in a note: its pictures may lie outside.
  const track::FrameSize frame{manifest.frameWidth, manifest.frameHeight};
  if (!track::VideoFormatHolding(frame)) return;
  const std::vector<uint8_t> xml =
      track::ReadFileBytes(work.root() / "out" / "track.xml", track::kMaxIndexBytes);
  track::BdnReadOptions options;
  options.fallbackWidth = manifest.frameWidth;
  options.fallbackHeight = manifest.frameHeight;
  track::Report readBack;
  track::BdnIndex index;
  try {
    index = track::ParseBdnIndex(xml, "track.xml", options, readBack);
  } catch (const track::TrackError& error) {
    XSUB_FUZZ_CHECK(false, "the export does not read back: %s", error.what());
  }
  XSUB_FUZZ_CHECK(readBack.problems.empty(), "the export reads back with a fault: %s",
                  readBack.problems.front().message.c_str());
  const bool named = track::VideoFormatOfFrameSize(frame).has_value();
  XSUB_FUZZ_CHECK(named ? index.frameWidth == frame.width && index.frameHeight == frame.height
                        : index.frameWidth >= frame.width && index.frameHeight >= frame.height,
                  "the export of a %d x %d track reads back as %d x %d", frame.width, frame.height,
                  index.frameWidth, index.frameHeight);
  std::size_t forcedPackets = 0, forcedEvents = 0;
  for (const track::PacketEntry& entry : manifest.packets) forcedPackets += entry.forced;
  for (const track::BdnEvent& event : index.events) forcedEvents += event.forced;
  const std::string_view text(reinterpret_cast<const char*>(xml.data()), xml.size());
  XSUB_FUZZ_CHECK(CountOf(text, "Forced=\"True\"") == forcedEvents, "the Forced marks misread");
  XSUB_FUZZ_CHECK(forcedEvents <= forcedPackets && index.events.size() <= manifest.packets.size(),
                  "%zu forced events of %zu forced packets", forcedEvents, forcedPackets);
  if (index.events.size() == manifest.packets.size()) {
    XSUB_FUZZ_CHECK(forcedEvents == forcedPackets, "%zu forced events of %zu forced packets",
                    forcedEvents, forcedPackets);
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  namespace fs = std::filesystem;
  static const fuzz::WorkDirectory work("xsub-disc-directory-fuzz");
  if (size < 1) return 0;
  const bool vobSub = (data[0] & 1) != 0;
  const int32_t jobs = 1 + (data[0] >> 1) % 3;
  const fuzz::ExactBlock stream(data + 1, size - 1);
  track::Report report;
  report.keepGoing = true;
  track::DiscTrack disc;
  try {
    disc = fuzz::ReadStream(vobSub, stream, report);
  } catch (const track::TrackError&) {
    return 0;  // a fault of the whole stream: no track
  }
  fuzz::CheckPlan(disc);
  for (const char* name : {"track", "whole", "out"}) work.Clear(name);
  const fs::path streamed = work.root() / "track", whole = work.root() / "whole";

  // Each packet file written as soon as the pictures before it are done, on the jobs.
  std::optional<track::Manifest> written;
  try {
    track::DirectorySink sink(streamed);
    const std::unique_ptr<track::PicturePlan> plan = track::DiscPlan(disc);
    track::Manifest entries;
    sink.Finish(track::EncodePlanned(*plan, fuzz::SumReduce, jobs, {}, sink, report), jobs,
                &entries);
    written = std::move(entries);
  } catch (const track::TrackError&) {
    XSUB_FUZZ_CHECK(!fs::exists(streamed), "a track not written was left");
  }
  // The same track kept in memory, then written whole.
  track::Report again;
  again.keepGoing = true;
  track::MemorySink memory;
  const std::unique_ptr<track::PicturePlan> plan = track::DiscPlan(disc);
  const track::EncodedTrack encoded =
      track::EncodePlanned(*plan, fuzz::SumReduce, 1, {}, memory, again);
  try {
    track::WriteTrackDirectory(encoded, whole, 1);
    XSUB_FUZZ_CHECK(written.has_value(), "only the track kept in memory could be written");
  } catch (const track::TrackError& error) {
    XSUB_FUZZ_CHECK(!written, "only the streamed track could be written: %s", error.what());
    return 0;
  }
  XSUB_FUZZ_CHECK(fuzz::Contents(streamed) == fuzz::Contents(whole),
                  "the streamed track's files are not those of the track written whole");

  const track::TrackCheck check = track::CheckTrackDirectory(streamed);
  XSUB_FUZZ_CHECK(check.faults.empty(), "info finds what convert wrote faulty: %s: %s",
                  check.faults.front().file.c_str(), check.faults.front().message.c_str());
  fuzz::CheckWritten(disc, encoded, *written, check.manifest);
  fuzz::CheckExport(work, check.manifest);
  return 0;
}
