// Disc image tracks through their readers: the stream planned in one pass, then every picture
// decoded on the pipeline's workers.
#include "track/disc/disc_track.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "track/base/files.h"
#include "track/base/parallel.h"
#include "track/pgs/pgs_track.h"
#include "track/vobsub/vobsub_index.h"
#include "track/vobsub/vobsub_track.h"

namespace xsub::track {
namespace {

// The picture data of a VobSub index is the file of the same name beside it, and nothing
// elsewhere, its ending in the index's case.
std::string SubName(const std::filesystem::path& idx) {
  const std::string extension = idx.extension().string();
  const bool upper = extension.size() > 1 && common::AsciiLower(extension[1]) != extension[1];
  std::string ending(InputFormatOfKind(InputKind::kVobSub).companion);
  if (upper) {
    for (char& c : ending) c = common::AsciiUpper(c);
  }
  return idx.stem().string() + ending;
}

void CheckNotEmpty(const DiscTrack& disc, const std::filesystem::path& file,
                   const DiscReadOptions& options) {
  if (!disc.pictures.empty()) return;
  throw TrackError({{file.string()},
                    options.forcedOnly ? "the track holds no forced picture"
                                       : "the track holds no picture that could be read"});
}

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
  timed.forced = planned.forced;
  if (timed.exact) {
    timed.picture.width = timed.exact->width;
    timed.picture.height = timed.exact->height;
  }
  return timed;
}

class DiscTrackPlan final : public PicturePlan {
 public:
  explicit DiscTrackPlan(DiscTrack disc) : disc_(std::move(disc)) {}

  int32_t FrameWidth() const override { return disc_.frameWidth; }
  int32_t FrameHeight() const override { return disc_.frameHeight; }
  TrackMetadata Metadata() const override { return {disc_.language, {}}; }
  std::size_t ItemCount() const override { return disc_.pictures.size(); }
  bool ContinuesPrevious(std::size_t item) const override {
    return disc_.pictures[item].continuesPrevious;
  }
  ItemSpan SpanOf(std::size_t item) const override {
    const PlannedPicture& picture = disc_.pictures[item];
    return {picture.startMs, picture.endMs, picture.forced};
  }
  // A damaged picture is left out alone.
  void MakePictures(std::size_t item, std::size_t, PictureOut& out) override {
    std::optional<TimedPicture> timed;
    try {
      timed = Timed(
          disc_.pictures[item],
          disc_.decode(item, out.TakesPaletted() ? DiscPixels::kPalettedAlone : DiscPixels::kRgba));
    } catch (const TrackError& error) {
      out.Fail(error.problem());
      return;
    }
    out.Take(std::move(*timed));
  }

 private:
  const DiscTrack disc_;
};

}  // namespace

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

std::unique_ptr<PicturePlan> DiscPlan(DiscTrack disc) {
  return std::make_unique<DiscTrackPlan>(std::move(disc));
}

DiscTrack ReadPgsFile(const std::filesystem::path& file, const DiscReadOptions& options,
                      Report& report) {
  DiscTrack disc = ReadPgsFromFile(file, options, report);
  CheckNotEmpty(disc, file, options);
  return disc;
}

DiscTrack ReadVobSubFile(const std::filesystem::path& file, const DiscReadOptions& options,
                         Report& report) {
  const VobSubFiles files = ReadVobSubFiles(file, report);
  const VobSubLanguage& language = ChooseVobSubLanguage(files.index, options, file.string());
  DiscTrack disc = ReadVobSubLanguage(files.index, language, files.sub, file.string(),
                                      files.subName, options, DiscLimits{}, report);
  CheckNotEmpty(disc, file, options);
  return disc;
}

Track DecodeDiscTrack(const DiscTrack& disc, int32_t jobs, Report& report) {
  DiscTrackPlan plan(disc);
  return CollectPlanned(plan, jobs, nullptr, report);
}

}  // namespace xsub::track
