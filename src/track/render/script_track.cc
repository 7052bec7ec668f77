// Text scripts to timed pictures: the timeline cut at every event's start and end, each interval
// rendered once by libass with every event active in it, cropped to what it draws, and cut
// further at the frame rate where the picture moves or fades.
//
// libass places an event that collides with another where it placed it on the frame before, so
// that lines already on screen do not jump. The intervals are therefore drawn in runs that share
// what is shown (stretches), each run in time order by one renderer, as a player plays them;
// runs go to the jobs whole, so the pictures are the same for any number of jobs.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "track/directory/writer.h"
#include "track/files.h"
#include "track/parallel.h"
#include "track/picture/picture_encoder.h"
#include "track/picture/reduction_notes.h"
#include "track/picture/rgba_canvas.h"
#include "track/render/event_changes.h"
#include "track/render/libass_renderer.h"
#include "track/render/render_bounds.h"
#include "track/render/timeline.h"
#include "track/script/ass_event_checks.h"
#include "track/script/ass_override_tags.h"
#include "track/script/ass_script_builder.h"
#include "track/script/font_check.h"
#include "track/script/subrip_parser.h"
#include "track/script/text_encoding.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

constexpr int64_t kHundredHoursMs = int64_t{100} * 3600 * 1000;

struct EventTimes {
  int64_t startMs;
  int64_t durationMs;
};

// A script ready for libass, with what libass cannot tell: where each event came from, and the
// exact times of events whose text form would round them.
struct PreparedScript {
  std::string text;
  std::vector<Place> places;
  std::optional<std::vector<EventTimes>> exactTimes;
  std::optional<std::string> family;  // of the one style of a SubRip script
};

void CheckOptions(const RenderOptions& options, const std::string& name) {
  if (options.frameWidth <= 0 || options.frameHeight <= 0 || options.frameWidth > 0xFFFF ||
      options.frameHeight > 0xFFFF) {
    throw TrackError({{name},
                      "frame " + std::to_string(options.frameWidth) + " x " +
                          std::to_string(options.frameHeight) +
                          ": each side must be 1 to 65535 pixels"});
  }
  if (!std::isfinite(options.fps) || options.fps < 1 || options.fps > 1000) {
    throw TrackError(
        {{name},
         "frame rate " + std::to_string(options.fps) + ": it must be 1 to 1000 frames a second"});
  }
  if (options.maxSplitsPerInterval < 1) {
    throw TrackError({{name}, "the cap on splits of an interval must be at least 1"});
  }
}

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

std::string FormatTime(uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u:%02u.%03u", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

std::string EventName(const Place& place) {
  std::string text = "event " + std::to_string(place.event);
  if (place.line > 0) text += " (line " + std::to_string(place.line) + ")";
  return text;
}

// Where rendered pictures go, as each is made: Take for each picture of an interval in time
// order, then Done, all on the worker thread that renders the interval. An animated interval
// makes hundreds of pictures, so none waits for the others as RGBA.
class IntervalSink {
 public:
  virtual ~IntervalSink() = default;
  // mostPictures bounds the pictures that the intervals can give.
  virtual void Begin(std::size_t intervalCount, std::size_t mostPictures) = 0;
  virtual void Take(std::size_t interval, TimedPicture&& picture) = 0;
  virtual void Done(std::size_t interval) = 0;
};

class TrackSink final : public IntervalSink {
 public:
  void Begin(std::size_t intervalCount, std::size_t) override { intervals_.resize(intervalCount); }
  void Take(std::size_t interval, TimedPicture&& picture) override {
    intervals_[interval].push_back(std::move(picture));
  }
  void Done(std::size_t) override {}
  Track Finish(const RenderOptions& options) {
    Track track;
    track.frameWidth = options.frameWidth;
    track.frameHeight = options.frameHeight;
    for (std::vector<TimedPicture>& pictures : intervals_) {
      for (TimedPicture& picture : pictures) track.pictures.push_back(std::move(picture));
    }
    return track;
  }

 private:
  std::vector<std::vector<TimedPicture>> intervals_;
};

// Reduces and encodes each picture where it was rendered and keeps only the packet. Given a
// writer, it writes each packet as soon as every interval before its own is done, which fixes
// its place in time order, while the later ones are still being rendered.
class EncodingSink final : public IntervalSink {
 public:
  EncodingSink(const Reduce& reduce, TrackDirectoryWriter* writer)
      : reduce_(reduce), writer_(writer) {}

  void Begin(std::size_t intervalCount, std::size_t mostPictures) override {
    intervals_.resize(intervalCount);
    done_.assign(intervalCount, false);
    // A file's name has as many digits as the final count needs; where the bound already
    // needs more than the fewest, that count is known only at the end.
    if (writer_ != nullptr && PacketNameDigits(mostPictures) == PacketNameDigits(0)) {
      streamDigits_ = PacketNameDigits(0);
    }
  }

  // Each interval's outcomes are its own thread's until Done, so only Done takes the lock. A
  // stretch is drawn in order on one thread, so the picture before a continuing one is this
  // thread's too: the last one kept in this interval or the nearest one before it.
  void Take(std::size_t interval, TimedPicture&& picture) override {
    const PictureOutcome* before = nullptr;
    if (picture.continuesPrevious) {
      for (std::size_t at = interval + 1; at-- > 0 && before == nullptr;) {
        if (!intervals_[at].empty()) before = &intervals_[at].back();
      }
    }
    intervals_[interval].push_back(EncodePicture(std::move(picture), reduce_, before));
  }

  void Done(std::size_t interval) override {
    std::vector<std::pair<std::size_t, const Packet*>> ready;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      done_[interval] = true;
      if (streamDigits_ == 0) return;
      for (; nextInterval_ < done_.size() && done_[nextInterval_]; ++nextInterval_) {
        for (const PictureOutcome& outcome : intervals_[nextInterval_]) {
          if (outcome.encoded) ready.emplace_back(nextPacket_++, &outcome.encoded->packet);
        }
      }
    }
    for (const auto& [index, packet] : ready) writer_->WritePacket(index, streamDigits_, *packet);
  }

  EncodedTrack Finish(const RenderOptions& options, Report& report) {
    EncodedTrack track;
    track.frameWidth = options.frameWidth;
    track.frameHeight = options.frameHeight;
    ReductionNotes notes;
    for (std::vector<PictureOutcome>& outcomes : intervals_) {
      for (PictureOutcome& outcome : outcomes) {
        notes.Add(outcome);
        if (outcome.problem) report.Fail(std::move(*outcome.problem));
        if (outcome.encoded) track.pictures.push_back(std::move(*outcome.encoded));
      }
    }
    notes.Tell(report);
    return track;
  }

 private:
  const Reduce& reduce_;
  TrackDirectoryWriter* const writer_;
  int streamDigits_ = 0;  // 0 while packets wait for the end
  std::mutex lock_;
  std::vector<std::vector<PictureOutcome>> intervals_;
  std::vector<bool> done_;
  std::size_t nextInterval_ = 0;  // the first not done
  std::size_t nextPacket_ = 0;    // the index in time order of the next packet written
};

class ScriptRendering {
 public:
  ScriptRendering(const PreparedScript& script, const std::string& name,
                  const RenderOptions& options, Report& report)
      : script_(script), name_(name), options_(options), report_(report) {
    CheckOptions(options, name);
    std::vector<std::string> families;
    fonts_ = LoadFonts(options, families);
    if (script.family) {
      if (const std::optional<std::string> putIn = FamilyPutInFor(*script.family, families)) {
        report.Note(name + ": no font has the family \"" + *script.family + "\"; drawn with \"" +
                    *putIn + "\" instead");
      }
    }
    config_.frameWidth = options.frameWidth;
    config_.frameHeight = options.frameHeight;
    config_.defaultFamily = options.style.fontName;
    config_.fonts = fonts_;
    if (!options.fontFiles.empty()) config_.defaultFontFile = options.fontFiles.front().string();
  }

  // Renders every interval, handing its pictures to sink on the thread that rendered them.
  void Run(IntervalSink& sink) {
    std::unique_ptr<AssRenderer> first = AssRenderer::Create(script_.text, name_, config_);
    const std::vector<ScriptEvent> events = first->Events();
    if (events.empty()) throw TrackError({{name_}, "the script holds no events"});
    if (script_.exactTimes && script_.exactTimes->size() != events.size()) {
      throw TrackError({{name_},
                        "libass read " + std::to_string(events.size()) + " events of the " +
                            std::to_string(script_.exactTimes->size()) + " written"});
    }
    places_ = script_.places;
    if (places_.size() != events.size()) {
      // libass left out a line it could not read, so lines no longer pair with events.
      places_.clear();
      for (std::size_t i = 0; i < events.size(); ++i) {
        places_.push_back({name_, static_cast<int32_t>(i + 1), 0});
      }
    }
    const ScriptResolution resolution = first->Resolution();
    if (std::optional<std::string> fault =
            CheckScriptScale(resolution.width, resolution.height, options_.frameWidth,
                             options_.frameHeight, scale_)) {
      throw TrackError({{name_}, *fault});
    }
    CheckTimes(events);
    Timeline timeline = SplitTimeline(items_, kMostOnScreen);
    LeaveOut(timeline.leftOut);
    intervals_ = std::move(timeline.intervals);
    FindChanges(events);
    PlanProbes();
    const std::vector<TimelineStretch> stretches = SplitStretches(intervals_);

    renderers_.resize(static_cast<std::size_t>(std::max(options_.jobs, 1)));
    ApplyTimes(*first);
    renderers_[0] = std::move(first);
    std::vector<std::vector<std::string>> notes(intervals_.size());
    std::size_t mostPictures = 0;
    for (const uint32_t budget : probeBudget_) {
      mostPictures += std::min<std::size_t>(
          budget + std::size_t{1}, static_cast<std::size_t>(options_.maxSplitsPerInterval));
    }
    sink.Begin(intervals_.size(), mostPictures);
    std::mutex progressLock;
    std::size_t done = 0;
    ForEachItem(stretches.size(), options_.jobs, [&](std::size_t item, std::size_t worker) {
      AssRenderer& renderer = Renderer(worker);
      bool stretchDrawn = false;
      for (std::size_t interval = stretches[item].first; interval < stretches[item].end;
           ++interval) {
        notes[interval] = RenderInterval(interval, renderer, sink, stretchDrawn);
        sink.Done(interval);
        if (options_.progress) {
          const std::lock_guard<std::mutex> hold(progressLock);
          options_.progress(++done, intervals_.size());
        }
      }
    });
    for (std::string& note : planNotes_) report_.Note(std::move(note));
    for (std::vector<std::string>& ofInterval : notes) {
      for (std::string& note : ofInterval) report_.Note(std::move(note));
    }
    // Each job's renderer warns of what it met itself, so the warnings are sorted and told once
    // to be the same for any number of jobs.
    std::set<std::string> warnings;
    for (const std::unique_ptr<AssRenderer>& renderer : renderers_) {
      if (!renderer) continue;
      for (const std::string& warning : renderer->Warnings()) warnings.insert(warning);
    }
    for (const std::string& warning : warnings) report_.Note(name_ + ": libass: " + warning);
    // Each renderer frees caches grown over a share of the track; freed one after another they
    // would leave the other jobs idle.
    ForEachItem(renderers_.size(), options_.jobs,
                [&](std::size_t item, std::size_t) { renderers_[item].reset(); });
  }

 private:
  const Place& PlaceOf(std::size_t event) const { return places_[event]; }

  // Why an event cannot be shown, or nothing.
  std::optional<std::string> FaultOf(const ScriptEvent& event, const EventTimes& times) const {
    const int64_t endMs = times.startMs + times.durationMs;
    if (times.startMs < 0) return "the event starts before 0:00:00.00";
    if (times.durationMs < 0) return "the end comes before the start";
    if (times.startMs >= kHundredHoursMs || endMs >= kHundredHoursMs) {
      return "a time of 100 hours or more; packets hold times up to 99:59:59.999";
    }
    return CheckEventDemands(event.text, event.style, scale_, options_.frameWidth,
                             options_.frameHeight);
  }

  // Events that packets cannot show are reported and left out of every renderer, and so are
  // those that draw nothing, which would only cut the others' pictures.
  void CheckTimes(const std::vector<ScriptEvent>& events) {
    times_.resize(events.size());
    items_.resize(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EventTimes times = script_.exactTimes ? (*script_.exactTimes)[i]
                                            : EventTimes{events[i].startMs, events[i].durationMs};
      if (const std::optional<std::string> fault = FaultOf(events[i], times)) {
        report_.Fail({PlaceOf(i), *fault});
        times = {0, 0};
      } else if (IsBlankEventText(events[i].text)) {
        times = {0, 0};
      }
      times_[i] = times;
      items_[i] = {static_cast<uint32_t>(times.startMs),
                   static_cast<uint32_t>(times.startMs + times.durationMs)};
    }
  }

  void LeaveOut(const std::vector<uint32_t>& leftOut) {
    if (leftOut.empty()) return;
    const uint32_t firstMs = items_[leftOut.front()].startMs;
    for (const uint32_t event : leftOut) times_[event] = {0, 0};
    planNotes_.push_back(name_ + ": " + std::to_string(leftOut.size()) +
                         " events left out where more than " + std::to_string(kMostOnScreen) +
                         " would be on screen at once, the first " +
                         EventName(PlaceOf(leftOut.front())) + " at " + FormatTime(firstMs));
  }

  // Where each shown event's picture may change, and every how many frames it is rendered
  // there: every frame, unless that would make more than an event's share of renderings.
  void FindChanges(const std::vector<ScriptEvent>& events) {
    changes_.resize(events.size());
    frameStep_.assign(events.size(), 1);
    std::size_t thinned = 0;
    std::size_t firstThinned = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (times_[i].durationMs <= 0) continue;
      changes_[i] = FindEventChanges(events[i].text, events[i].effect, times_[i].durationMs);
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

  // How many renderings each interval may make beyond its first, in time order within the
  // track's cap: known before any job starts, so the same for any number of jobs.
  void PlanProbes() {
    probeBudget_.assign(intervals_.size(), 0);
    std::size_t left = kMostProbesPerTrack;
    bool told = false;
    for (std::size_t i = 0; i < intervals_.size(); ++i) {
      const std::size_t wanted = ProbeTimes(intervals_[i]).size();
      const std::size_t granted = std::min(wanted, left);
      probeBudget_[i] = static_cast<uint32_t>(granted);
      left -= granted;
      if (granted < wanted && !told) {
        planNotes_.push_back(name_ + ": moving pictures beyond the track's " +
                             std::to_string(kMostProbesPerTrack) +
                             " renderings of them are drawn still from " +
                             FormatTime(intervals_[i].startMs) + " on");
        told = true;
      }
    }
  }

  void ApplyTimes(AssRenderer& renderer) const {
    for (std::size_t i = 0; i < times_.size(); ++i) {
      renderer.SetEventTimes(i, times_[i].startMs, times_[i].durationMs);
    }
  }

  AssRenderer& Renderer(std::size_t worker) {
    std::unique_ptr<AssRenderer>& renderer = renderers_[worker];
    if (!renderer) {
      renderer = AssRenderer::Create(script_.text, name_, config_);
      ApplyTimes(*renderer);
    }
    return *renderer;
  }

  std::optional<PlacedPicture> Draw(AssRenderer& renderer, int64_t nowMs, FrameChange* change) {
    const std::vector<AlphaLayer> layers = renderer.Render(nowMs, change);
    return ComposeLayers(layers, options_.frameWidth, options_.frameHeight);
  }

  static bool SamePicture(const std::optional<PlacedPicture>& a,
                          const std::optional<PlacedPicture>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->left == b->left && a->top == b->top && a->picture.width == b->picture.width &&
           a->picture.height == b->picture.height && a->picture.rgba == b->picture.rgba;
  }

  // Packets hold an even number of rows, so an odd picture gains one, below it; at the frame's
  // bottom edge it gains it above instead, so that the packet stays inside the frame.
  void KeepEvenRowsInFrame(PlacedPicture& placed) const {
    RgbaPicture& picture = placed.picture;
    if (picture.height % 2 == 0 || placed.top + picture.height < options_.frameHeight ||
        placed.top == 0) {
      return;
    }
    picture.rgba.insert(picture.rgba.begin(), static_cast<std::size_t>(picture.width) * 4, 0);
    ++picture.height;
    --placed.top;
  }

  // Hands the interval's pictures to sink and returns its notes.
  // stretchDrawn tells whether a picture of this interval's stretch was handed on before.
  std::vector<std::string> RenderInterval(std::size_t index, AssRenderer& renderer,
                                          IntervalSink& sink, bool& stretchDrawn) {
    const TimelineInterval& interval = intervals_[index];
    std::vector<std::string> notes;
    const Place& place = PlaceOf(interval.active.front());
    auto emit = [&](uint32_t startMs, uint32_t endMs, std::optional<PlacedPicture>& shown) {
      if (!shown || endMs <= startMs) return;
      KeepEvenRowsInFrame(*shown);
      // Pictures of one stretch follow each other on screen: the reducer may keep the colours
      // of the one before.
      const bool continues = std::exchange(stretchDrawn, true);
      sink.Take(index, {startMs, endMs, shown->left, shown->top, std::move(shown->picture), place,
                        continues});
    };
    std::optional<PlacedPicture> shown = Draw(renderer, interval.startMs, nullptr);
    uint32_t shownFrom = interval.startMs;
    std::vector<uint32_t> probes;
    if (probeBudget_[index] > 0) probes = ProbeTimes(interval);
    probes.resize(std::min<std::size_t>(probes.size(), probeBudget_[index]));
    int32_t pieces = 1;
    for (const uint32_t nowMs : probes) {
      FrameChange change = FrameChange::kNone;
      std::optional<PlacedPicture> next = Draw(renderer, nowMs, &change);
      if (change == FrameChange::kNone || SamePicture(next, shown)) continue;
      if (pieces == options_.maxSplitsPerInterval) {
        notes.push_back(place.file + ": event " + std::to_string(place.event) +
                        ": the picture changes more than " +
                        std::to_string(options_.maxSplitsPerInterval) +
                        " times in one interval; the last stays to its end");
        break;
      }
      emit(shownFrom, nowMs, shown);
      shown = std::move(next);
      shownFrom = nowMs;
      ++pieces;
    }
    emit(shownFrom, interval.endMs, shown);
    return notes;
  }

  const PreparedScript& script_;
  const std::string& name_;
  const RenderOptions& options_;
  Report& report_;
  std::vector<FontData> fonts_;
  AssRendererConfig config_;
  std::vector<EventTimes> times_;
  std::vector<TimedItem> items_;
  std::vector<Place> places_;
  ScriptScale scale_;
  std::vector<TimelineInterval> intervals_;
  std::vector<EventChanges> changes_;
  std::vector<int64_t> frameStep_;
  std::vector<uint32_t> probeBudget_;
  std::vector<std::string> planNotes_;
  std::vector<std::unique_ptr<AssRenderer>> renderers_;
};

std::string DecodeNoting(std::span<const uint8_t> bytes, const std::string& name, Report& report) {
  if (bytes.empty()) throw TrackError({{name}, "the file is empty"});
  DecodedText decoded = DecodeScriptText(bytes);
  if (decoded.readAsLatin1) report.Note(name + ": not UTF-8; read as Latin-1");
  if (decoded.readAsUtf16) report.Note(name + ": read as UTF-16, by its byte-order mark");
  return std::move(decoded.utf8);
}

PreparedScript PrepareSubrip(std::span<const uint8_t> bytes, const std::string& name,
                             const RenderOptions& options, Report& report) {
  CheckOptions(options, name);
  const std::string text = DecodeNoting(bytes, name, report);
  const std::vector<SubripEvent> events =
      ParseSubrip(text, name, report, SubripReadOptions{options.strict});
  if (events.empty()) throw TrackError({{name}, "no SubRip events could be read"});
  PreparedScript script;
  script.text =
      BuildAssScript(events, options.style, options.frameWidth, options.frameHeight, name);
  script.family = options.style.fontName;
  script.exactTimes.emplace();
  for (const SubripEvent& event : events) {
    script.places.push_back({name, event.number, event.line});
    CheckOverrideTags(event.assText, script.places.back(), report);
    script.exactTimes->push_back({event.startMs, int64_t{event.endMs} - event.startMs});
  }
  return script;
}

PreparedScript PrepareAss(std::span<const uint8_t> bytes, const std::string& name,
                          const RenderOptions& options, Report& report) {
  CheckOptions(options, name);
  PreparedScript script;
  script.text = DecodeNoting(bytes, name, report);
  script.places = CheckAssEvents(script.text, name, report);
  return script;
}

Track RenderPrepared(const PreparedScript& script, const std::string& name,
                     const RenderOptions& options, Report& report) {
  TrackSink sink;
  ScriptRendering(script, name, options, report).Run(sink);
  return sink.Finish(options);
}

EncodedTrack ConvertPrepared(const PreparedScript& script, const std::string& name,
                             const RenderOptions& options, const Reduce& reduce, Report& report) {
  EncodingSink sink(reduce, nullptr);
  ScriptRendering(script, name, options, report).Run(sink);
  return sink.Finish(options, report);
}

// The script's kind as options say it, or by name's extension.
ScriptFormat FormatOf(const std::string& name, const RenderOptions& options) {
  if (options.format != ScriptFormat::kByExtension) return options.format;
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".srt") return ScriptFormat::kSubrip;
  if (extension == ".ass" || extension == ".ssa") return ScriptFormat::kAss;
  throw TrackError({{name}, "not a script this reads (.srt, .ass, .ssa)"});
}

PreparedScript PrepareBytes(std::span<const uint8_t> bytes, const std::string& name,
                            const RenderOptions& options, Report& report) {
  return FormatOf(name, options) == ScriptFormat::kSubrip
             ? PrepareSubrip(bytes, name, options, report)
             : PrepareAss(bytes, name, options, report);
}

// Its kind is known before it is read, so that a file of no kind costs no reading.
PreparedScript PrepareFile(const std::filesystem::path& file, const RenderOptions& options,
                           Report& report) {
  const std::string name = file.string();
  RenderOptions known = options;
  known.format = FormatOf(name, options);
  return PrepareBytes(ReadFileBytes(file, kMaxScriptBytes), name, known, report);
}

Manifest ConvertPreparedToDirectory(const PreparedScript& script, const std::string& name,
                                    const RenderOptions& options, const Reduce& reduce,
                                    const std::filesystem::path& directory, Report& report) {
  // Made before the rendering, so that an output that cannot be written costs no rendering.
  TrackDirectoryWriter writer(directory);
  EncodingSink sink(reduce, &writer);
  ScriptRendering(script, name, options, report).Run(sink);
  return writer.Finish(sink.Finish(options, report), options.jobs);
}

}  // namespace

Track RenderSubrip(std::span<const uint8_t> bytes, const std::string& name,
                   const RenderOptions& options, Report& report) {
  return RenderPrepared(PrepareSubrip(bytes, name, options, report), name, options, report);
}

Track RenderAss(std::span<const uint8_t> bytes, const std::string& name,
                const RenderOptions& options, Report& report) {
  return RenderPrepared(PrepareAss(bytes, name, options, report), name, options, report);
}

Track ReadScript(const std::filesystem::path& file, const RenderOptions& options, Report& report) {
  return RenderPrepared(PrepareFile(file, options, report), file.string(), options, report);
}

Track ReadScript(std::span<const uint8_t> bytes, const std::string& name,
                 const RenderOptions& options, Report& report) {
  return RenderPrepared(PrepareBytes(bytes, name, options, report), name, options, report);
}

EncodedTrack ConvertSubrip(std::span<const uint8_t> bytes, const std::string& name,
                           const RenderOptions& options, const Reduce& reduce, Report& report) {
  return ConvertPrepared(PrepareSubrip(bytes, name, options, report), name, options, reduce,
                         report);
}

EncodedTrack ConvertAss(std::span<const uint8_t> bytes, const std::string& name,
                        const RenderOptions& options, const Reduce& reduce, Report& report) {
  return ConvertPrepared(PrepareAss(bytes, name, options, report), name, options, reduce, report);
}

EncodedTrack ConvertScript(const std::filesystem::path& file, const RenderOptions& options,
                           const Reduce& reduce, Report& report) {
  return ConvertPrepared(PrepareFile(file, options, report), file.string(), options, reduce,
                         report);
}

Manifest ConvertScriptToDirectory(const std::filesystem::path& file, const RenderOptions& options,
                                  const Reduce& reduce, const std::filesystem::path& directory,
                                  Report& report) {
  return ConvertPreparedToDirectory(PrepareFile(file, options, report), file.string(), options,
                                    reduce, directory, report);
}

Manifest ConvertScriptToDirectory(std::span<const uint8_t> bytes, const std::string& name,
                                  const RenderOptions& options, const Reduce& reduce,
                                  const std::filesystem::path& directory, Report& report) {
  return ConvertPreparedToDirectory(PrepareBytes(bytes, name, options, report), name, options,
                                    reduce, directory, report);
}

}  // namespace xsub::track
