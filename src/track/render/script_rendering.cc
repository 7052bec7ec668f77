// Text scripts to timed pictures: the timeline cut at every event's start and end, each interval
// rendered once by libass with every event active in it, cropped to what it draws, and cut
// further at the frame rate where the picture moves or fades.
//
// libass places an event that collides with another where it placed it on the frame before, so
// that lines already on screen do not jump. The intervals are therefore drawn in runs that share
// what is shown (stretches), each run in time order by one renderer, as a player plays them;
// runs go to the jobs whole, so the pictures are the same for any number of jobs.
#include "track/render/script_rendering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/time.h"
#include "track/base/files.h"
#include "track/base/parallel.h"
#include "track/picture/rgba_canvas.h"
#include "track/render/event_areas.h"
#include "track/render/event_changes.h"
#include "track/render/libass_renderer.h"
#include "track/render/render_bounds.h"
#include "track/render/timeline.h"
#include "track/script/ass_event_checks.h"
#include "track/script/event_fault.h"
#include "track/script/font_check.h"

namespace xsub::track {
namespace {

// Each font file given, refused when it is none, and the families they hold.
std::vector<FontData> LoadFonts(const RenderOptions& options, std::vector<std::string>& families) {
  std::vector<FontData> fonts;
  for (const std::filesystem::path& file : options.fontFiles) {
    const std::vector<uint8_t> bytes = ReadFileBytes(file, kMaxFontBytes);
    fonts.push_back({file.filename().string(), {bytes.begin(), bytes.end()}});
    for (std::string& family : FontFileFamilies(fonts.back().bytes, file.string())) {
      families.push_back(std::move(family));
    }
  }
  return fonts;
}

// More events on screen at once than anyone can read; each one more costs every interval of
// the crowd a rendering of it.
constexpr std::size_t kMostOnScreen = 32;
// Renderings of moving pictures (fades, moves, karaoke) for one event and for the whole track.
constexpr std::size_t kMostProbesPerEvent = 2500;
constexpr std::size_t kMostProbesPerTrack = 100000;
// What a job's renderers hold a byte of the script's header (three, for 2.4 measured).
constexpr uint32_t kRendererBytesPerHeaderByte = 3;

std::string EventName(const Place& place) {
  std::string text = "event " + std::to_string(place.event);
  if (place.line > 0) text += " (line " + std::to_string(place.line) + ")";
  return text;
}

class ScriptRendering final : public PicturePlan {
 public:
  ScriptRendering(PreparedScript script, std::string name, RenderOptions options, Report& report)
      : script_(std::move(script)),
        name_(std::move(name)),
        options_(std::move(options)),
        report_(report),
        planNotes_(script_.notes) {
    std::vector<std::string> families;
    fonts_ = LoadFonts(options_, families);
    if (script_.family) {
      if (const std::optional<std::string> putIn = FamilyPutInFor(*script_.family, families)) {
        report.Note(name_ + ": no font has the family \"" + *script_.family + "\"; drawn with \"" +
                    *putIn + "\" instead");
      }
    }
    config_.frameWidth = options_.frameWidth;
    config_.frameHeight = options_.frameHeight;
    config_.defaultFamily = options_.style.fontName;
    config_.fonts = fonts_;
    if (!options_.fontFiles.empty()) config_.defaultFontFile = options_.fontFiles.front().string();
    // One libass reading of every event, for the plan; the jobs' renderers hold only the
    // events on screen, packed here, so that a script costs each job little.
    // That reading and the script's text are let go before the plan is made.
    ScriptStyles styles;
    ScriptResolution resolution;
    {
      const std::unique_ptr<AssRenderer> first = AssRenderer::Create(script_.text, name_, config_);
      events_ = first->Pack();
      styles = first->Styles();
      resolution = first->Resolution();
      planWarnings_ = first->Warnings();
    }
    withoutEvents_ = ScriptWithoutEvents(script_.text);
    script_.text = std::string();
    Plan(styles, resolution);
    for (std::size_t i = 0; i < times_.size(); ++i) {
      events_.fields[i].startMs = times_[i].startMs;
      events_.fields[i].durationMs = times_[i].durationMs;
    }
  }

  int32_t FrameWidth() const override { return options_.frameWidth; }
  int32_t FrameHeight() const override { return options_.frameHeight; }
  std::size_t ItemCount() const override { return intervals_.size(); }
  bool ContinuesPrevious(std::size_t interval) const override { return !stretchStarts_[interval]; }
  ItemSpan SpanOf(std::size_t interval) const override {
    return {intervals_[interval].startMs, intervals_[interval].endMs, false};
  }
  // A job's two renderers (the frame's and the one that draws an event alone) each read the
  // script's header, decoding the fonts attached to it: measured at 2.4 bytes a byte of header
  // for a header of attached fonts, so that a script of large fonts runs on fewer jobs.
  uint64_t WorkerBytes() const override {
    return uint64_t{kRendererBytesPerHeaderByte} * withoutEvents_.size();
  }
  // An interval gives a picture for its start and one a change probed, up to the cap.
  std::size_t MostPictures() const override {
    std::size_t most = 0;
    for (const std::vector<uint32_t>& probes : probes_) {
      most += std::min<std::size_t>(probes.size() + 1,
                                    static_cast<std::size_t>(options_.maxSplitsPerInterval));
    }
    return most;
  }

  void Start(std::size_t workers) override {
    renderers_.resize(std::max<std::size_t>(workers, 1));
    aloneRenderers_.resize(renderers_.size());
    layerOwners_.assign(renderers_.size(), {});
    stretchDrawn_.assign(renderers_.size(), 0);
  }

  // Each stretch whole on one job, its intervals in time order.
  void MakePictures(std::size_t interval, std::size_t worker, PictureOut& out) override {
    if (stretchStarts_[interval]) stretchDrawn_[worker] = 0;
    bool drawn = stretchDrawn_[worker] != 0;
    notes_[interval] = RenderInterval(interval, worker, out, drawn);
    stretchDrawn_[worker] = drawn ? 1 : 0;
  }

  void Finish(Report& report) override {
    TellNotes(report);
    // Each renderer frees caches grown over a share of the track; freed one after another they
    // would leave the other jobs idle.
    ForEachItem(renderers_.size(), options_.jobs, [&](std::size_t item, std::size_t) {
      renderers_[item].reset();
      if (item < aloneRenderers_.size()) aloneRenderers_[item].reset();
    });
  }

 private:
  // What every job needs before the first starts: the events that can be shown, the timeline's
  // intervals and where each one's picture may change.
  void Plan(const ScriptStyles& styles, const ScriptResolution& resolution) {
    PlaceEvents(events_.fields.size());
    if (const MaybeFault fault =
            CheckScriptScale(resolution.width, resolution.height, options_.frameWidth,
                             options_.frameHeight, scale_)) {
      throw TrackError({{name_}, fault->message});
    }
    CheckTimes(styles);
    Timeline timeline = SplitTimeline(items_, kMostOnScreen);
    LeaveOut(timeline.leftOut);
    intervals_ = std::move(timeline.intervals);
    stretchStarts_.assign(intervals_.size(), false);
    for (const TimelineStretch& stretch : SplitStretches(intervals_)) {
      stretchStarts_[stretch.first] = true;
    }
    notes_.resize(intervals_.size());
    FindChanges();
    PlanProbes();
  }

  void PlaceEvents(std::size_t count) {
    if (count == 0) throw TrackError({{name_}, "the script holds no events"});
    if (script_.exactTimes && script_.exactTimes->size() != count) {
      throw TrackError({{name_},
                        "libass read " + std::to_string(count) + " events of the " +
                            std::to_string(script_.exactTimes->size()) + " written"});
    }
    placesAreTheScripts_ = script_.places.size() == count;
    places_ = std::move(script_.places);
    if (!placesAreTheScripts_) {
      // libass left out a line it could not read, so lines no longer pair with events.
      places_.clear();
      for (std::size_t i = 0; i < count; ++i) {
        places_.push_back({name_, static_cast<int32_t>(i + 1), 0});
      }
    }
  }

  void TellNotes(Report& report) {
    for (std::string& note : planNotes_) report.Note(std::move(note));
    for (const std::vector<std::string>& ofInterval : notes_) {
      for (const std::string& note : ofInterval) report.Note(note);
    }
    // Each job's renderer warns of what it met itself, so the warnings are sorted and told once
    // to be the same for any number of jobs.
    std::set<std::string> warnings(planWarnings_.begin(), planWarnings_.end());
    for (const std::unique_ptr<AssRenderer>& renderer : renderers_) {
      if (!renderer) continue;
      for (const std::string& warning : renderer->Warnings()) warnings.insert(warning);
    }
    for (const std::string& warning : warnings) report.Note(name_ + ": libass: " + warning);
  }

  const Place& PlaceOf(std::size_t event) const { return places_[event]; }

  // Where event's text starts in the script's file, when known.
  std::optional<uint64_t> TextByteOf(std::size_t event) const {
    if (!placesAreTheScripts_ || event >= script_.textBytes.size()) {
      return std::nullopt;
    }
    return script_.textBytes[event];
  }

  // Why an event cannot be shown, or nothing.
  std::optional<Problem> ProblemOf(std::size_t i, const EventStyle& style,
                                   const EventTimes& times) const {
    const int64_t endMs = times.startMs + times.durationMs;
    if (times.startMs < 0) return Problem{PlaceOf(i), "the event starts before 0:00:00.00"};
    if (times.durationMs < 0) return Problem{PlaceOf(i), "the end comes before the start"};
    if (times.startMs > int64_t{kMaxTimeMs} || endMs > int64_t{kMaxTimeMs}) {
      return Problem{PlaceOf(i), std::string("a time of ") + common::kHundredHoursOrMore};
    }
    if (const MaybeFault fault = CheckEventDemands(events_.TextOf(i), style, scale_,
                                                   options_.frameWidth, options_.frameHeight)) {
      return EventProblem(PlaceOf(i), *fault, TextByteOf(i));
    }
    return std::nullopt;
  }

  // Events that packets cannot show are reported and left out of every renderer, and so are
  // those that draw nothing, which would only cut the others' pictures.
  void CheckTimes(const ScriptStyles& styles) {
    const std::size_t count = events_.fields.size();
    times_.resize(count);
    items_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const PackedEvents::Fields& read = events_.fields[i];
      EventTimes times =
          script_.exactTimes ? (*script_.exactTimes)[i] : EventTimes{read.startMs, read.durationMs};
      const std::string_view text = events_.TextOf(i);
      if (std::optional<Problem> problem = ProblemOf(i, styles.Of(read.style, text), times)) {
        report_.Fail(std::move(*problem));
        times = {0, 0};
      } else if (IsBlankEventText(text)) {
        times = {0, 0};
      }
      times_[i] = times;
      items_[i] = {static_cast<uint32_t>(times.startMs),
                   static_cast<uint32_t>(times.startMs + times.durationMs)};
    }
    script_.exactTimes.reset();
  }

  void LeaveOut(const std::vector<uint32_t>& leftOut) {
    if (leftOut.empty()) return;
    const uint32_t firstMs = items_[leftOut.front()].startMs;
    for (const uint32_t event : leftOut) times_[event] = {0, 0};
    planNotes_.push_back(
        name_ + ": " + std::to_string(leftOut.size()) + " events left out where more than " +
        std::to_string(kMostOnScreen) + " would be on screen at once, the first " +
        EventName(PlaceOf(leftOut.front())) + " at " + common::FormatClock(firstMs));
  }

  // Where each shown event's picture may change, and every how many frames it is rendered
  // there: every frame, unless that would make more than an event's share of renderings.
  void FindChanges() {
    changes_.resize(times_.size());
    frameStep_.assign(times_.size(), 1);
    std::size_t thinned = 0;
    std::size_t firstThinned = 0;
    for (std::size_t i = 0; i < times_.size(); ++i) {
      if (times_[i].durationMs <= 0) continue;
      changes_[i] = FindEventChanges(events_.TextOf(i), events_.EffectOf(i), times_[i].durationMs);
      double frames = static_cast<double>(changes_[i].instants.size()) * 2;
      for (const ChangeSpan& span : changes_[i].spans) {
        frames += static_cast<double>(span.toMs - span.fromMs) * options_.fps / 1000 + 1;
      }
      if (frames <= static_cast<double>(kMostProbesPerEvent)) continue;
      frameStep_[i] = static_cast<int64_t>(std::ceil(frames / kMostProbesPerEvent));
      if (thinned++ == 0) firstThinned = i;
    }
    if (thinned > 0) {
      planNotes_.push_back(
          name_ + ": " + std::to_string(thinned) + " events move or fade over more than " +
          std::to_string(kMostProbesPerEvent) + " frames and are drawn at fewer, the first " +
          EventName(PlaceOf(firstThinned)));
    }
  }

  int64_t FrameMs(int64_t frame) const {
    return std::llround(static_cast<double>(frame) * 1000.0 / options_.fps);
  }
  int64_t FirstFrameFrom(int64_t ms) const {
    auto frame = static_cast<int64_t>(std::floor(static_cast<double>(ms) * options_.fps / 1000.0));
    while (FrameMs(frame) < ms) ++frame;
    while (frame > 0 && FrameMs(frame - 1) >= ms) --frame;
    return frame;
  }

  // The moments inside the interval where its picture may change, in order: the video's
  // frames within each span of change (and the first frame after it, which shows its end), and
  // each instant with the frame after it.
  std::vector<uint32_t> ProbeTimes(const TimelineInterval& interval) const {
    std::vector<int64_t> times;
    const int64_t from = interval.startMs;
    const int64_t to = interval.endMs;
    for (const uint32_t event : interval.active) {
      const int64_t startMs = times_[event].startMs;
      const int64_t step = frameStep_[event];
      for (const ChangeSpan& span : changes_[event].spans) {
        const int64_t spanFrom = std::max(startMs + span.fromMs, from);
        const int64_t spanTo = std::min(startMs + span.toMs, to);
        if (spanFrom > spanTo) continue;
        int64_t frame = FirstFrameFrom(spanFrom);
        for (; FrameMs(frame) < spanTo; frame += step) times.push_back(FrameMs(frame));
        times.push_back(FrameMs(frame));
      }
      for (const int64_t instant : changes_[event].instants) {
        times.push_back(startMs + instant);
        times.push_back(FrameMs(FirstFrameFrom(startMs + instant + 1)));
      }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::vector<uint32_t> inside;
    for (const int64_t time : times) {
      if (time > from && time < to) inside.push_back(static_cast<uint32_t>(time));
    }
    return inside;
  }

  // The moments each interval is rendered at beyond its first, in time order within the
  // track's cap: known before any job starts, so the same for any number of jobs.
  void PlanProbes() {
    probes_.assign(intervals_.size(), {});
    std::size_t left = kMostProbesPerTrack;
    bool told = false;
    for (std::size_t i = 0; i < intervals_.size(); ++i) {
      std::vector<uint32_t> wanted = ProbeTimes(intervals_[i]);
      if (wanted.size() > left && !told) {
        planNotes_.push_back(name_ + ": moving pictures beyond the track's " +
                             std::to_string(kMostProbesPerTrack) +
                             " renderings of them are drawn still from " +
                             common::FormatClock(intervals_[i].startMs) + " on");
        told = true;
      }
      wanted.resize(std::min(wanted.size(), left));
      left -= wanted.size();
      probes_[i] = std::move(wanted);
    }
  }

  AssRenderer& Renderer(std::size_t worker) { return RendererIn(renderers_, worker); }

  AssRenderer& RendererIn(std::vector<std::unique_ptr<AssRenderer>>& renderers,
                          std::size_t worker) {
    std::unique_ptr<AssRenderer>& renderer = renderers[worker];
    if (!renderer) {
      renderer = AssRenderer::Create(withoutEvents_, name_, config_);
    }
    return *renderer;
  }

  // outlines gets the layers' outlines where several events are shown.
  std::optional<PlacedPicture> Draw(AssRenderer& renderer, const TimelineInterval& interval,
                                    int64_t nowMs, FrameChange* change,
                                    std::vector<LayerOutline>& outlines) {
    const std::vector<AlphaLayer> layers = renderer.Render(nowMs, interval.active, change);
    if (interval.active.size() > 1) outlines = OutlinesOf(layers);
    return ComposeLayers(layers, options_.frameWidth, options_.frameHeight);
  }

  // Whether the layers come in more colours than a packet's three. With three or fewer each
  // has an entry of its own, and the little the reducer may still tell (of a blend where layers
  // overlap) stays at the picture's first event: the events' areas cost a rendering each.
  static bool MoreColorsThanAPacket(const std::vector<LayerOutline>& outlines) {
    std::array<uint32_t, 3> seen{};
    std::size_t count = 0;
    for (const LayerOutline& layer : outlines) {
      if (std::find(seen.begin(), seen.begin() + count, layer.color) != seen.begin() + count) {
        continue;
      }
      if (count == seen.size()) return true;
      seen[count++] = layer.color;
    }
    return false;
  }

  // Where each event of the interval drew in shown, drawn at nowMs with those layers: each
  // event rendered alone, by a renderer of its own so that the track's renderer places the
  // next frame as a player would. Empty where they cannot be told apart.
  std::vector<EventArea> AreasOfEvents(std::size_t worker, const TimelineInterval& interval,
                                       int64_t nowMs, const PlacedPicture& shown,
                                       const std::vector<LayerOutline>& outlines) {
    if (interval.active.size() < 2 || !MoreColorsThanAPacket(outlines)) return {};
    // The pictures of a sweep or a fade keep the layers of each event where they were: the
    // events' layers matched once stay theirs.
    LayerOwners& known = layerOwners_[worker];
    if (known.interval != &interval || !SameRows(known.outlines, outlines)) {
      AssRenderer& alone = RendererIn(aloneRenderers_, worker);
      alone.Hold(interval.active, events_);
      std::vector<std::vector<LayerOutline>> runs;
      for (const uint32_t event : interval.active) {
        runs.push_back(OutlinesOf(alone.Render(nowMs, std::span(&event, 1), nullptr)));
      }
      std::optional<std::vector<std::size_t>> owners = MatchEventLayers(outlines, runs);
      if (!owners) return {};
      known = {&interval, outlines, std::move(*owners)};
    }
    const std::vector<std::optional<FrameArea>> areas =
        AreasOfOwners(outlines, known.owners, interval.active.size());
    std::vector<EventArea> placed;
    for (std::size_t i = 0; i < areas.size(); ++i) {
      if (!areas[i]) continue;
      const FrameArea& area = *areas[i];
      placed.push_back({PlaceOf(interval.active[i]), area.left - shown.left, area.top - shown.top,
                        area.width, area.height});
    }
    return placed;
  }

  static bool SamePicture(const std::optional<PlacedPicture>& a,
                          const std::optional<PlacedPicture>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->left == b->left && a->top == b->top && a->picture.width == b->picture.width &&
           a->picture.height == b->picture.height && a->picture.rgba == b->picture.rgba;
  }

  // Hands the interval's pictures to out and returns its notes.
  // stretchDrawn tells whether a picture of this interval's stretch was handed on before.
  std::vector<std::string> RenderInterval(std::size_t index, std::size_t worker, PictureOut& out,
                                          bool& stretchDrawn) {
    AssRenderer& renderer = Renderer(worker);
    const TimelineInterval& interval = intervals_[index];
    renderer.Hold(interval.active, events_);
    std::vector<std::string> notes;
    const Place& place = PlaceOf(interval.active.front());
    auto emit = [&](uint32_t startMs, uint32_t endMs, std::optional<PlacedPicture>& shown,
                    const std::vector<LayerOutline>& outlines) {
      if (!shown || endMs <= startMs) return;
      // Pictures of one stretch follow each other on screen: the reducer may keep the colours
      // of the one before.
      const bool continues = std::exchange(stretchDrawn, true);
      std::vector<EventArea> areas = AreasOfEvents(worker, interval, startMs, *shown, outlines);
      TimedPicture timed{startMs, endMs,    shown->left, shown->top, std::move(shown->picture),
                         place,   continues};
      timed.eventAreas = std::move(areas);
      out.Take(std::move(timed));
    };
    std::vector<LayerOutline> shownOutlines;
    std::optional<PlacedPicture> shown =
        Draw(renderer, interval, interval.startMs, nullptr, shownOutlines);
    uint32_t shownFrom = interval.startMs;
    int32_t pieces = 1;
    for (const uint32_t nowMs : probes_[index]) {
      FrameChange change = FrameChange::kNone;
      std::vector<LayerOutline> nextOutlines;
      std::optional<PlacedPicture> next = Draw(renderer, interval, nowMs, &change, nextOutlines);
      if (change == FrameChange::kNone || SamePicture(next, shown)) continue;
      if (pieces == options_.maxSplitsPerInterval) {
        notes.push_back(place.file + ": event " + std::to_string(place.event) +
                        ": the picture changes more than " +
                        std::to_string(options_.maxSplitsPerInterval) +
                        " times in one interval; the last stays to its end");
        break;
      }
      emit(shownFrom, nowMs, shown, shownOutlines);
      shown = std::move(next);
      shownOutlines = std::move(nextOutlines);
      shownFrom = nowMs;
      ++pieces;
    }
    emit(shownFrom, interval.endMs, shown, shownOutlines);
    return notes;
  }

  PreparedScript script_;  // its text given up once planned
  const std::string name_;
  const RenderOptions options_;
  Report& report_;  // for faults met while planning
  std::vector<FontData> fonts_;
  AssRendererConfig config_;
  std::vector<EventTimes> times_;
  std::vector<TimedItem> items_;
  std::vector<Place> places_;
  bool placesAreTheScripts_ = false;  // else numbered as libass read them
  PackedEvents events_;
  std::string withoutEvents_;              // the script's text, for the jobs' renderers
  std::vector<std::string> planWarnings_;  // libass's, reading every event
  ScriptScale scale_;
  std::vector<TimelineInterval> intervals_;
  std::vector<EventChanges> changes_;
  std::vector<int64_t> frameStep_;
  std::vector<std::vector<uint32_t>> probes_;    // by interval
  std::vector<bool> stretchStarts_;              // by interval
  std::vector<std::vector<std::string>> notes_;  // by interval
  std::vector<std::string> planNotes_;
  std::vector<std::unique_ptr<AssRenderer>> renderers_;       // a worker's
  std::vector<std::unique_ptr<AssRenderer>> aloneRenderers_;  // a worker's, for AreasOfEvents
  // The events' layers a worker matched last, in the interval it drew.
  struct LayerOwners {
    const TimelineInterval* interval = nullptr;
    std::vector<LayerOutline> outlines;
    std::vector<std::size_t> owners;  // of each layer, a position in the interval's events
  };
  std::vector<LayerOwners> layerOwners_;
  // A worker's, each written by its own thread: bytes, not the bits of std::vector<bool>.
  std::vector<uint8_t> stretchDrawn_;
};

}  // namespace

std::unique_ptr<PicturePlan> ScriptPlan(PreparedScript script, std::string name,
                                        RenderOptions options, Report& report) {
  return std::make_unique<ScriptRendering>(std::move(script), std::move(name), std::move(options),
                                           report);
}

}  // namespace xsub::track
