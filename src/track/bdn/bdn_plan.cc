// BDN XML with its PNGs to timed pictures: the index checked, the timeline of its graphics cut
// into intervals, and each interval composed from its PNGs when its picture is wanted, so that
// a track is never held whole as RGBA and a PNG shown by many events is decoded once while the
// cache keeps it.
#include "track/bdn/bdn_plan.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "track/base/files.h"
#include "track/base/parallel.h"
#include "track/bdn/xml_reader.h"
#include "track/picture/png_at_place.h"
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

// The graphics of one interval over the union of their areas, uncropped so that a graphic's
// own position and transparent border survive; one graphic comes as it is. Forced when an
// event shown in it is: what the index marks as forced stays seen.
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
  bool forced = false;
  for (const uint32_t item : interval.active) {
    const ShownGraphic& shown = plan.shown[item];
    held.push_back(plan.cache->Get(*shown.graphic, shown.event->place));
    views.push_back({shown.graphic->x, shown.graphic->y, held.back().get()});
    forced = forced || shown.event->forced;
  }
  PlacedPicture composed = ComposePictures(views);
  TimedPicture timed{interval.startMs, interval.endMs, composed.left, composed.top, {}, source};
  timed.picture = std::move(composed.picture);
  timed.forced = forced;
  return timed;
}

// An interval an item, composed when the pipeline asks for it; a fault of one is its own.
class BdnXmlPlan final : public PicturePlan {
 public:
  explicit BdnXmlPlan(BdnPlan plan) : plan_(std::move(plan)) {}

  int32_t FrameWidth() const override { return plan_.index.frameWidth; }
  int32_t FrameHeight() const override { return plan_.index.frameHeight; }
  TrackMetadata Metadata() const override {
    return {plan_.index.language, {plan_.index.videoFormat}};
  }
  std::size_t ItemCount() const override { return plan_.intervals.size(); }
  bool ContinuesPrevious(std::size_t) const override { return false; }
  ItemSpan SpanOf(std::size_t item) const override {
    const TimelineInterval& interval = plan_.intervals[item];
    bool forced = false;
    for (const uint32_t shown : interval.active)
      forced = forced || plan_.shown[shown].event->forced;
    return {interval.startMs, interval.endMs, forced};
  }
  void MakePictures(std::size_t item, std::size_t, PictureOut& out) override {
    std::optional<TimedPicture> timed;
    try {
      timed = ComposeInterval(plan_, plan_.intervals[item]);
    } catch (const TrackError& error) {
      out.Fail(error.problem());
      return;
    }
    out.Take(std::move(*timed));
  }

 private:
  const BdnPlan plan_;
};

}  // namespace

std::unique_ptr<PicturePlan> BdnXmlFilePlan(const std::filesystem::path& file,
                                            const BdnReadOptions& options, Report& report) {
  return std::make_unique<BdnXmlPlan>(ReadPlan(file, options, report));
}

}  // namespace xsub::track
