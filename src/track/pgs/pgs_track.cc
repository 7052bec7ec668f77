#include "track/pgs/pgs_track.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "track/base/files.h"
#include "track/pgs/pgs_compose.h"
#include "track/pgs/pgs_display_sets.h"
#include "track/pgs/pgs_segments.h"

namespace xsub::track {
namespace {

bool SameShown(const PgsShownObject& a, const PgsShownObject& b) {
  return a.x == b.x && a.y == b.y && a.forced == b.forced && a.cropX == b.cropX &&
         a.cropY == b.cropY && a.cropWidth == b.cropWidth && a.cropHeight == b.cropHeight &&
         a.object->width == b.object->width && a.object->height == b.object->height &&
         (a.object == b.object || std::equal(a.object->code.begin(), a.object->code.end(),
                                             b.object->code.begin(), b.object->code.end()));
}

bool SameObjects(const PgsComposition& a, const PgsComposition& b) {
  if (a.objects.size() != b.objects.size()) return false;
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    if (!SameShown(a.objects[i], b.objects[i])) return false;
  }
  return true;
}

// An acquisition point repeats what is shown so that a player can start there; it changes
// nothing on the screen, so the picture before it goes on.
bool SameScreen(const PgsComposition& a, const PgsComposition& b) {
  return SameObjects(a, b) &&
         (a.objects.empty() || a.palette == b.palette || a.palette->Whole() == b.palette->Whole());
}

// Takes the compositions as the stream gives them and plans a picture of each that changes the
// screen, holding none but the one shown until the next change.
class PicturePlanner {
 public:
  PicturePlanner(const std::string& name, const DiscReadOptions& options, const DiscLimits& limits,
                 Report& report)
      : name_(name), options_(options), limits_(limits), report_(report) {}

  void Take(PgsComposition&& set) {
    // Sets whose time goes back are left out: a track's pictures follow one another.
    if (last_ && set.pts < last_->pts) {
      report_.Fail({{name_},
                    Where(set) + ": its time goes back, before the " + TimeText(PgsMs(last_->pts)) +
                        " of display set " + std::to_string(last_->number)});
      return;
    }
    last_ = {set.pts, set.number};
    if (options_.forcedOnly) {
      std::erase_if(set.objects, [](const PgsShownObject& shown) { return !shown.forced; });
    }
    if (shown_ && SameScreen(*shown_, set)) return;
    if (shown_) End(PgsMs(set.pts));
    if (!set.objects.empty()) shown_ = std::move(set);
  }

  DiscTrack Finish(PgsFrame frame) {
    if (shown_) End(PgsMs(shown_->pts) + kOpenEndCapMs);
    track_.frameWidth = frame.width;
    track_.frameHeight = frame.height;
    return std::move(track_);
  }

  std::vector<PgsComposition>& compositions() { return compositions_; }

 private:
  std::string Where(const PgsComposition& set) const {
    return StreamPosition(set.offset, PgsMs(set.pts)) + ": display set " +
           std::to_string(set.number);
  }

  // The shown composition becomes a picture ending at endMs.
  void End(uint32_t endMs) {
    PgsComposition set = std::move(*shown_);
    shown_.reset();
    const uint32_t startMs = PgsMs(set.pts);
    if (endMs <= startMs) return;
    pixels_ += PgsComposeCost(set);
    if (pixels_ > limits_.maxTrackPixels) {
      throw TrackError({{name_},
                        Where(set) + ": the pictures so far hold " + std::to_string(pixels_) +
                            " pixels, more than the " + std::to_string(limits_.maxTrackPixels) +
                            " a track may"});
    }
    bool forced = false;
    for (const PgsShownObject& object : set.objects) forced = forced || object.forced;
    // A palette update right after the picture it recolours continues it.
    const bool continues = set.paletteUpdate && !compositions_.empty() &&
                           track_.pictures.back().endMs == startMs &&
                           SameObjects(compositions_.back(), set);
    const std::string where = StreamPosition(set.offset, startMs);
    Place source{name_, set.number};
    source.position = where;
    if (track_.pictures.size() == limits_.maxPictures) {
      throw TrackError({{name_},
                        Where(set) + ": the stream holds more than the " +
                            std::to_string(limits_.maxPictures) + " pictures a track may"});
    }
    track_.pictures.push_back({startMs, endMs, forced, std::move(source), where, continues});
    compositions_.push_back(std::move(set));
  }

  struct LastSet {
    uint32_t pts = 0;
    int32_t number = 0;
  };

  const std::string& name_;
  const DiscReadOptions& options_;
  const DiscLimits& limits_;
  Report& report_;
  std::optional<LastSet> last_;
  std::optional<PgsComposition> shown_;
  uint64_t pixels_ = 0;
  DiscTrack track_;
  std::vector<PgsComposition> compositions_;  // of each picture planned
};

}  // namespace

namespace {

// With viewStream, objects view the stream's bytes, which owner keeps.
DiscTrack PlanPictures(PgsSegmentReader& segments, const std::string& name,
                       const DiscReadOptions& options, const DiscLimits& limits, bool viewStream,
                       Report& report, std::shared_ptr<const void> owner) {
  PicturePlanner planner(name, options, limits, report);
  const PgsFrame frame =
      ReadPgsCompositions(segments, name, options, limits, viewStream, report,
                          [&](PgsComposition&& set) { planner.Take(std::move(set)); });
  DiscTrack track = planner.Finish(frame);
  auto shown = std::make_shared<std::vector<PgsComposition>>(std::move(planner.compositions()));
  const bool bt709 = UsesBt709(track.frameWidth);
  track.decode = [shown, bt709, name, owner](std::size_t index, DiscPixels pixels) {
    const PgsComposition& set = (*shown)[index];
    DecodedDiscPicture decoded;
    PlacedPicture picture;
    if (auto fault = ComposePgs(set, bt709, pixels, picture)) {
      throw TrackError({{name},
                        StreamPosition(set.offset, PgsMs(set.pts)) + ": display set " +
                            std::to_string(set.number) + ": " + fault->message});
    }
    decoded.left = picture.left;
    decoded.top = picture.top;
    decoded.rgba = std::move(picture.picture);
    return decoded;
  };
  return track;
}

}  // namespace

DiscTrack ReadPgsStream(std::span<const uint8_t> bytes, const std::string& name,
                        const DiscReadOptions& options, const DiscLimits& limits, Report& report,
                        std::shared_ptr<const void> owner) {
  PgsSegmentReader segments(bytes);
  const bool viewStream = owner != nullptr;
  return PlanPictures(segments, name, options, limits, viewStream, report, std::move(owner));
}

DiscTrack ReadPgsPieces(std::function<std::size_t(uint8_t*, std::size_t)> read,
                        const std::string& name, const DiscReadOptions& options,
                        const DiscLimits& limits, Report& report) {
  PgsSegmentReader segments(std::move(read));
  return PlanPictures(segments, name, options, limits, false, report, nullptr);
}

DiscTrack ReadPgsFromFile(const std::filesystem::path& file, const DiscReadOptions& options,
                          Report& report) {
  FileInPieces pieces(file, kMaxPgsBytes);
  if (pieces.size() == 0) throw TrackError({{file.string()}, "the file is empty"});
  return ReadPgsPieces([&](uint8_t* out, std::size_t count) { return pieces.Read(out, count); },
                       file.string(), options, DiscLimits{}, report);
}

}  // namespace xsub::track
