// Disc image tracks through their readers: the stream planned in one pass, then every picture
// decoded and encoded on the jobs' threads, each result in its own slot so that the track is the
// same for any number of jobs.
#include "track/disc/disc_track.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "track/directory/writer.h"
#include "track/files.h"
#include "track/parallel.h"
#include "track/pgs/pgs_track.h"
#include "track/picture/picture_encoder.h"
#include "track/picture/reduction_notes.h"
#include "track/vobsub/vobsub_index.h"
#include "track/vobsub/vobsub_track.h"

namespace xsub::track {
namespace {

enum class DiscKind { kPgs, kVobSub };

DiscKind KindOf(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".sup") return DiscKind::kPgs;
  if (extension == ".idx") return DiscKind::kVobSub;
  throw TrackError({{file.string()}, "not a disc track this reads (.sup, or the .idx of a .sub)"});
}

// The .sub of an .idx is the file of the same name beside it, and nothing elsewhere.
std::string SubName(const std::filesystem::path& idx) {
  const std::string extension = idx.extension().string();
  const bool upper = !extension.empty() && std::isupper(static_cast<unsigned char>(extension[1]));
  return idx.stem().string() + (upper ? ".SUB" : ".sub");
}

struct VobSubFiles {
  VobSubIndex index;
  std::vector<uint8_t> sub;
  std::string subName;
};

VobSubFiles ReadVobSubFiles(const std::filesystem::path& idx, Report& report) {
  VobSubFiles files;
  const std::vector<uint8_t> text = ReadFileBytes(idx, kMaxVobSubIndexBytes);
  files.index = ParseVobSubIndex({reinterpret_cast<const char*>(text.data()), text.size()},
                                 idx.string(), report);
  const std::string name = SubName(idx);
  files.subName = (idx.parent_path() / name).string();
  files.sub = ReadFileInDirectory(idx.parent_path(), name, {idx.string()}, kMaxVobSubBytes);
  return files;
}

DiscTrack ReadDisc(const std::filesystem::path& file, const DiscReadOptions& options,
                   Report& report) {
  const DiscLimits limits;
  if (KindOf(file) == DiscKind::kPgs) {
    // Kept by the track, whose objects are decoded from the file's bytes as they are.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadFileBytes(file, kMaxPgsBytes));
    if (bytes->empty()) throw TrackError({{file.string()}, "the file is empty"});
    return ReadPgsStream(*bytes, file.string(), options, limits, report, bytes);
  }
  const VobSubFiles files = ReadVobSubFiles(file, report);
  const VobSubLanguage& language = ChooseVobSubLanguage(files.index, options, file.string());
  return ReadVobSubLanguage(files.index, language, files.sub, file.string(), files.subName, options,
                            limits, report);
}

void CheckNotEmpty(const DiscTrack& disc, const std::filesystem::path& file,
                   const DiscReadOptions& options) {
  if (!disc.pictures.empty()) return;
  throw TrackError({{file.string()},
                    options.forcedOnly ? "the track holds no forced picture"
                                       : "the track holds no picture that could be read"});
}

// Tells progress one call at a time, whichever thread finishes.
class ProgressTeller {
 public:
  ProgressTeller(const std::function<void(std::size_t, std::size_t)>& progress, std::size_t total)
      : progress_(progress), total_(total) {}
  void Tell() {
    if (!progress_) return;
    const std::lock_guard<std::mutex> hold(lock_);
    progress_(++done_, total_);
  }

 private:
  const std::function<void(std::size_t, std::size_t)>& progress_;
  const std::size_t total_;
  std::mutex lock_;
  std::size_t done_ = 0;
};

TimedPicture Timed(const PlannedPicture& planned, DecodedDiscPicture&& decoded) {
  TimedPicture timed;
  timed.startMs = planned.startMs;
  timed.endMs = planned.endMs;
  timed.left = decoded.left;
  timed.top = decoded.top;
  timed.source = planned.source;
  timed.picture = std::move(decoded.rgba);
  timed.exact = std::move(decoded.exact);
  timed.continuesPrevious = planned.continuesPrevious;
  if (timed.exact) {
    timed.picture.width = timed.exact->width;
    timed.picture.height = timed.exact->height;
  }
  return timed;
}

// Hands each packet to the writer as soon as every picture before it is done, which fixes its
// place in time order, while later pictures are still being decoded and encoded.
class StreamingPackets {
 public:
  StreamingPackets(TrackDirectoryWriter* writer, std::vector<PictureOutcome>& outcomes)
      : writer_(writer), outcomes_(outcomes), done_(outcomes.size(), false) {
    // Named for the planned count; the writer renames them at the end should fewer be written.
    if (writer_ != nullptr) digits_ = PacketNameDigits(outcomes.size());
  }

  void Done(std::size_t item) {
    if (digits_ == 0) return;
    std::vector<std::pair<std::size_t, const EncodedPicture*>> ready;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      done_[item] = true;
      for (; next_ < done_.size() && done_[next_]; ++next_) {
        if (outcomes_[next_].encoded) ready.emplace_back(packet_++, &*outcomes_[next_].encoded);
      }
    }
    for (const auto& [index, picture] : ready) writer_->WritePacket(index, digits_, *picture);
  }

 private:
  TrackDirectoryWriter* const writer_;
  std::vector<PictureOutcome>& outcomes_;
  int digits_ = 0;  // 0 while packets wait for the end
  std::mutex lock_;
  std::vector<bool> done_;
  std::size_t next_ = 0;    // the first item not done
  std::size_t packet_ = 0;  // the time-order index of the next packet written
};

EncodedTrack EncodeDiscPictures(const DiscTrack& disc, const Reduce& reduce, int32_t jobs,
                                const std::function<void(std::size_t, std::size_t)>& progress,
                                TrackDirectoryWriter* writer, Report& report) {
  std::vector<PictureOutcome> outcomes(disc.pictures.size());
  ProgressTeller teller(progress, disc.pictures.size());
  StreamingPackets streaming(writer, outcomes);
  // A picture that continues the one before it is reduced after it, on the same job.
  std::vector<std::size_t> chainStarts;
  for (std::size_t i = 0; i < disc.pictures.size(); ++i) {
    if (i == 0 || !disc.pictures[i].continuesPrevious) chainStarts.push_back(i);
  }
  ForEachItem(chainStarts.size(), jobs, [&](std::size_t chain, std::size_t) {
    const std::size_t end =
        chain + 1 < chainStarts.size() ? chainStarts[chain + 1] : disc.pictures.size();
    for (std::size_t item = chainStarts[chain]; item < end; ++item) {
      const PictureOutcome* before = item > chainStarts[chain] ? &outcomes[item - 1] : nullptr;
      try {
        outcomes[item] =
            EncodePicture(Timed(disc.pictures[item], disc.decode(item)), reduce, before);
      } catch (const TrackError& error) {
        outcomes[item].problem = error.problem();
      }
      streaming.Done(item);
      teller.Tell();
    }
  });
  EncodedTrack encoded;
  encoded.frameWidth = disc.frameWidth;
  encoded.frameHeight = disc.frameHeight;
  ReductionNotes notes;
  for (PictureOutcome& outcome : outcomes) {
    notes.Add(outcome);
    if (outcome.problem) report.Fail(std::move(*outcome.problem));
    if (outcome.encoded) encoded.pictures.push_back(std::move(*outcome.encoded));
  }
  notes.Tell(report);
  return encoded;
}

}  // namespace

std::string StreamPosition(uint64_t byteOffset, uint32_t ms) {
  return "byte " + std::to_string(byteOffset) + ", " + TimeText(ms);
}

RgbaPicture PaintIndexed(const IndexedPicture& indexed) {
  RgbaPicture picture{indexed.width, indexed.height,
                      std::vector<uint8_t>(indexed.indices.size() * 4, 0)};
  uint8_t* out = picture.rgba.data();
  for (const uint8_t index : indexed.indices) {
    if (index != 0) {
      const Color& color = indexed.colors[index - 1];
      out[0] = color[0], out[1] = color[1], out[2] = color[2], out[3] = 255;
    }
    out += 4;
  }
  return picture;
}

EncodedTrack EncodeDiscTrack(const DiscTrack& disc, const Reduce& reduce, int32_t jobs,
                             const std::function<void(std::size_t, std::size_t)>& progress,
                             Report& report) {
  return EncodeDiscPictures(disc, reduce, jobs, progress, nullptr, report);
}

Track DecodeDiscTrack(const DiscTrack& disc, int32_t jobs, Report& report) {
  std::vector<std::optional<TimedPicture>> pictures(disc.pictures.size());
  std::vector<std::optional<Problem>> problems(disc.pictures.size());
  ForEachItem(disc.pictures.size(), jobs, [&](std::size_t item, std::size_t) {
    try {
      TimedPicture timed = Timed(disc.pictures[item], disc.decode(item));
      if (timed.exact) timed.picture = PaintIndexed(*timed.exact);
      pictures[item] = std::move(timed);
    } catch (const TrackError& error) {
      problems[item] = error.problem();
    }
  });
  Track track;
  track.frameWidth = disc.frameWidth;
  track.frameHeight = disc.frameHeight;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (problems[i]) report.Fail(std::move(*problems[i]));
    if (pictures[i]) track.pictures.push_back(std::move(*pictures[i]));
  }
  return track;
}

Track ReadDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                    Report& report) {
  const DiscTrack disc = ReadDisc(file, options, report);
  CheckNotEmpty(disc, file, options);
  return DecodeDiscTrack(disc, options.jobs, report);
}

EncodedTrack ConvertDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                              const Reduce& reduce, Report& report) {
  const DiscTrack disc = ReadDisc(file, options, report);
  CheckNotEmpty(disc, file, options);
  return EncodeDiscTrack(disc, reduce, options.jobs, options.progress, report);
}

Manifest ConvertDiscTrackToDirectory(const std::filesystem::path& file,
                                     const DiscReadOptions& options, const Reduce& reduce,
                                     const std::filesystem::path& directory, Report& report) {
  const DiscTrack disc = ReadDisc(file, options, report);
  CheckNotEmpty(disc, file, options);
  // Made before the decoding, so that an output that cannot be written costs no decoding.
  TrackDirectoryWriter writer(directory);
  const EncodedTrack track =
      EncodeDiscPictures(disc, reduce, options.jobs, options.progress, &writer, report);
  return writer.Finish(track, options.jobs);
}

// Which pictures of disc decode, each on one of jobs threads and let go at once; the faults of
// the others go to report in time order.
std::vector<bool> DecodablePictures(const DiscTrack& disc, int32_t jobs, Report& report) {
  std::vector<std::optional<Problem>> problems(disc.pictures.size());
  ForEachItem(disc.pictures.size(), jobs, [&](std::size_t item, std::size_t) {
    try {
      disc.decode(item);
    } catch (const TrackError& error) {
      problems[item] = error.problem();
    }
  });
  std::vector<bool> decodable(problems.size());
  for (std::size_t i = 0; i < problems.size(); ++i) {
    decodable[i] = !problems[i];
    if (problems[i]) report.Fail(std::move(*problems[i]));
  }
  return decodable;
}

DiscSummary SummariseDiscTrack(const std::filesystem::path& file, const DiscReadOptions& options,
                               bool decodePictures) {
  Report report;
  report.keepGoing = true;
  DiscSummary summary;
  const auto summarise = [&](const DiscTrack& disc, int32_t index, const std::string& language) {
    summary.frameWidth = disc.frameWidth;
    summary.frameHeight = disc.frameHeight;
    const std::vector<bool> kept = decodePictures ? DecodablePictures(disc, options.jobs, report)
                                                  : std::vector<bool>(disc.pictures.size(), true);
    DiscStreamSummary stream{index, language, 0, 0, 0, 0};
    for (std::size_t i = 0; i < disc.pictures.size(); ++i) {
      if (!kept[i]) continue;
      const PlannedPicture& picture = disc.pictures[i];
      if (stream.pictures++ == 0) stream.startMs = picture.startMs;
      stream.endMs = picture.endMs;
      stream.forced += picture.forced ? 1 : 0;
    }
    summary.streams.push_back(stream);
  };
  const DiscLimits limits;
  if (KindOf(file) == DiscKind::kPgs) {
    summary.kind = "PGS";
    auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadFileBytes(file, kMaxPgsBytes));
    summarise(ReadPgsStream(*bytes, file.string(), options, limits, report, bytes), 0, "");
  } else {
    summary.kind = "VobSub";
    const VobSubFiles files = ReadVobSubFiles(file, report);
    for (const VobSubLanguage& language : files.index.languages) {
      summarise(ReadVobSubLanguage(files.index, language, files.sub, file.string(), files.subName,
                                   options, limits, report),
                language.index, language.code);
    }
  }
  summary.problems = std::move(report.problems);
  return summary;
}

}  // namespace xsub::track
