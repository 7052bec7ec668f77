// BDN XML with its PNGs to timed pictures: the index checked, the timeline of its graphics cut
// into intervals, and each interval composed from its PNGs when its picture is wanted, so that
// a track is never held whole as RGBA and a PNG shown by many events is decoded once while the
// cache keeps it.
#include "xsub/track/bdn_read.hpp"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "track/bdn/xml_reader.h"
#include "track/directory/writer.h"
#include "track/files.h"
#include "track/parallel.h"
#include "track/picture/picture_encoder.h"
#include "track/picture/png_at_place.h"
#include "track/picture/reduction_notes.h"
#include "track/picture/rgba_canvas.h"
#include "track/render/timeline.h"

namespace xsub::track {
namespace {

// Decoded PNGs kept for the pictures that show them again.
constexpr uint64_t kPngCacheBytes = uint64_t{32} << 20;
// More graphics on screen at once than anyone can read: composing them would cost the frame's
// area that many times over.
constexpr std::size_t kMostGraphicsShown = 32;

// The PNG decoder's fault with the name of the file it was read from: "0003.png: not a PNG
// image".
RgbaPicture ReadRgbaPngNamed(std::span<const uint8_t> bytes, const Place& place,
                             const std::string& name, uint64_t maxPixels) {
  try {
    return ReadRgbaPng(bytes, place, maxPixels);
  } catch (const TrackError& error) {
    throw TrackError({place, name + ": " + error.problem().message});
  }
}

// The decoded PNGs of the index's folder by the name the index gives them, shared by the jobs,
// the most recent kept up to a budget.
class PngCache {
 public:
  // A graphic lies inside the frame, so no PNG it names has more pixels than the frame.
  PngCache(std::filesystem::path folder, uint64_t framePixels)
      : folder_(std::move(folder)), framePixels_(framePixels) {}

  // The PNG that graphic names, checked against the size this <Graphic> gives it (another that
  // names the same file may give another); throws TrackError at the <Graphic>.
  std::shared_ptr<const RgbaPicture> Get(const BdnGraphic& graphic, const Place& event) {
    // Faults of a PNG are told at the <Graphic> that names it, where they can be put right.
    const Place place{event.file, event.event, graphic.line};
    std::shared_ptr<const RgbaPicture> picture = Held(graphic.file);
    if (!picture) {
      picture = std::make_shared<const RgbaPicture>(
          ReadRgbaPngNamed(ReadFileInDirectory(folder_, graphic.file, place, kMaxPngBytes), place,
                           graphic.file, framePixels_));
      Keep(graphic.file, picture);
    }
    if (picture->width != graphic.width || picture->height != graphic.height) {
      throw TrackError({place, graphic.file + " is " + std::to_string(picture->width) + " x " +
                                   std::to_string(picture->height) + ", the <Graphic> says " +
                                   std::to_string(graphic.width) + " x " +
                                   std::to_string(graphic.height)});
    }
    return picture;
  }

 private:
  std::shared_ptr<const RgbaPicture> Held(const std::string& name) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto found = held_.find(name);
    return found == held_.end() ? nullptr : found->second;
  }

  void Keep(const std::string& name, const std::shared_ptr<const RgbaPicture>& picture) {
    const uint64_t size = picture->rgba.size();
    if (size > kPngCacheBytes) return;
    const std::lock_guard<std::mutex> hold(lock_);
    if (!held_.emplace(name, picture).second) return;
    order_.push_back(name);
    bytes_ += size;
    while (bytes_ > kPngCacheBytes) {
      const auto oldest = held_.find(order_.front());
      bytes_ -= oldest->second->rgba.size();
      held_.erase(oldest);
      order_.pop_front();
    }
  }

  const std::filesystem::path folder_;
  const uint64_t framePixels_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<const RgbaPicture>> held_;
  std::deque<std::string> order_;  // of held_'s names, oldest first
  uint64_t bytes_ = 0;
};

struct ShownGraphic {
  const BdnEvent* event;
  const BdnGraphic* graphic;
};

// What the track's pictures are made of: the graphics of the events whose PNGs all read, and
// the intervals of the timeline, each showing some of them.
struct BdnPlan {
  BdnIndex index;
  std::unique_ptr<PngCache> cache;
  std::vector<ShownGraphic> shown;
  std::vector<TimelineInterval> intervals;
};

// Every PNG read and checked once before any picture is made, so that a fault is told in the
// index's order and an event with one is left out whole (in keep-going mode).
void CheckGraphics(BdnPlan& plan, int32_t jobs, Report& report) {
  PngCache& cache = *plan.cache;
  const std::vector<BdnEvent>& events = plan.index.events;
  std::vector<std::optional<Problem>> faults(events.size());
  ForEachItem(events.size(), jobs, [&](std::size_t item, std::size_t) {
    try {
      for (const BdnGraphic& graphic : events[item].graphics)
        cache.Get(graphic, events[item].place);
    } catch (const TrackError& error) {
      faults[item] = error.problem();
    }
  });
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (faults[i]) {
      report.Fail(std::move(*faults[i]));
      continue;
    }
    for (const BdnGraphic& graphic : events[i].graphics)
      plan.shown.push_back({&events[i], &graphic});
  }
}

BdnPlan ReadPlan(const std::filesystem::path& file, const BdnReadOptions& options, Report& report) {
  const std::string name = file.string();
  BdnPlan plan;
  plan.index = ParseBdnIndex(ReadFileBytes(file, kMaxIndexBytes), name, options, report);
  plan.cache = std::make_unique<PngCache>(
      file.parent_path(),
      static_cast<uint64_t>(plan.index.frameWidth) * static_cast<uint64_t>(plan.index.frameHeight));
  CheckGraphics(plan, options.jobs, report);
  if (plan.shown.empty()) throw TrackError({{name}, "no event of the index could be read"});
  // Events may overlap like a script's, and are cut into intervals the same way.
  std::vector<TimedItem> items;
  for (const ShownGraphic& shown : plan.shown) {
    items.push_back({shown.event->startMs, shown.event->endMs});
  }
  plan.intervals = SplitTimeline(items).intervals;
  return plan;
}

// A picture of an odd height gets a transparent row below it when it is encoded; at the frame's
// bottom that row would lie outside the frame, so the row goes above it instead.
void PadAboveAtTheFrameBottom(TimedPicture& timed, int32_t frameHeight) {
  RgbaPicture& picture = timed.picture;
  if (picture.height % 2 == 0 || timed.top + picture.height < frameHeight || timed.top == 0) {
    return;
  }
  picture.rgba.insert(picture.rgba.begin(), static_cast<std::size_t>(picture.width) * 4, 0);
  ++picture.height;
  --timed.top;
}

// The graphics of one interval over the union of their areas, uncropped so that a graphic's
// own position and transparent border survive; one graphic comes as it is.
TimedPicture ComposeInterval(const BdnPlan& plan, const TimelineInterval& interval) {
  const Place& source = plan.shown[interval.active.front()].event->place;
  if (interval.active.size() > kMostGraphicsShown) {
    throw TrackError({source, std::to_string(interval.active.size()) +
                                  " graphics are shown at once here; at most " +
                                  std::to_string(kMostGraphicsShown) + " are composed"});
  }
  // Held from the cache while composing: a PNG shown twice is one picture.
  std::vector<std::shared_ptr<const RgbaPicture>> held;
  std::vector<PictureView> views;
  for (const uint32_t item : interval.active) {
    const ShownGraphic& shown = plan.shown[item];
    held.push_back(plan.cache->Get(*shown.graphic, shown.event->place));
    views.push_back({shown.graphic->x, shown.graphic->y, held.back().get()});
  }
  PlacedPicture composed = ComposePictures(views);
  TimedPicture timed{interval.startMs, interval.endMs, composed.left, composed.top, {}, source};
  timed.picture = std::move(composed.picture);
  // What a forced event shows must show with subtitles off, even beside an event that is not.
  for (const uint32_t item : interval.active) {
    timed.forced = timed.forced || plan.shown[item].event->forced;
  }
  PadAboveAtTheFrameBottom(timed, plan.index.frameHeight);
  return timed;
}

// Each interval composed, reduced and encoded on one of the jobs; the faults told in time order.
EncodedTrack EncodePlan(const BdnPlan& plan, const BdnReadOptions& options, const Reduce& reduce,
                        Report& report) {
  std::vector<PictureOutcome> outcomes(plan.intervals.size());
  std::mutex progressLock;
  std::size_t done = 0;
  ForEachItem(plan.intervals.size(), options.jobs, [&](std::size_t item, std::size_t) {
    try {
      outcomes[item] = EncodePicture(ComposeInterval(plan, plan.intervals[item]), reduce);
    } catch (const TrackError& error) {
      outcomes[item].problem = error.problem();
    }
    if (options.progress) {
      const std::lock_guard<std::mutex> hold(progressLock);
      options.progress(++done, plan.intervals.size());
    }
  });
  EncodedTrack encoded;
  encoded.frameWidth = plan.index.frameWidth;
  encoded.frameHeight = plan.index.frameHeight;
  encoded.language = plan.index.language;
  encoded.bdn = {plan.index.videoFormat};
  GatherOutcomes(outcomes, encoded, report);
  return encoded;
}

}  // namespace

Track ReadBdnXml(const std::filesystem::path& file, const BdnReadOptions& options, Report& report) {
  const BdnPlan plan = ReadPlan(file, options, report);
  Track track;
  track.frameWidth = plan.index.frameWidth;
  track.frameHeight = plan.index.frameHeight;
  track.language = plan.index.language;
  track.bdn = {plan.index.videoFormat};
  for (const TimelineInterval& interval : plan.intervals) {
    track.pictures.push_back(ComposeInterval(plan, interval));
  }
  return track;
}

EncodedTrack ConvertBdnXml(const std::filesystem::path& file, const BdnReadOptions& options,
                           const Reduce& reduce, Report& report) {
  const BdnPlan plan = ReadPlan(file, options, report);
  return EncodePlan(plan, options, reduce, report);
}

Manifest ConvertBdnXmlToDirectory(const std::filesystem::path& file, const BdnReadOptions& options,
                                  const Reduce& reduce, const std::filesystem::path& directory,
                                  Report& report) {
  const BdnPlan plan = ReadPlan(file, options, report);
  // Made before the pictures, so that an output that cannot be written costs no composing.
  TrackDirectoryWriter writer(directory);
  return writer.Finish(EncodePlan(plan, options, reduce, report), options.jobs);
}

}  // namespace xsub::track
