// Whole tracks: a generated 1,500-event dialogue script at 1920 x 1080, end to end (parse,
// render, reduce, encode, write) and stage by stage, for 1 to 8 jobs, beside libass's own
// rendering of the same frames alone, which no conversion can beat. Every picture goes through
// the colour reducer, as the convert command does it. The peak memory of a conversion, of the
// film and of a generated ASS episode with signs, karaoke and drawings, is measured in a child
// process of its own, whose peak is its alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "track/base/files.h"
#include "track/base/parallel.h"
#include "track/directory/manifest.h"
#include "track/directory/output.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/rgba_canvas.h"
#include "track/render/libass_renderer.h"
#include "track/render/timeline.h"
#include "track/script/ass_script_builder.h"
#include "track/script/subrip_parser.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

constexpr int kEventCount = 1500;

// Lines of dialogue as films have them: one or two lines of a few words, now and then in
// italics, every tenth event overlapping the next one.
std::string DialogueScript() {
  static const char* const kWords[] = {"the",  "night", "was",   "long",  "and",   "we",
                                       "had",  "no",    "idea",  "where", "to",    "go",
                                       "but",  "she",   "said",  "wait",  "here",  "until",
                                       "dawn", "comes", "again", "over",  "hills", "quietly"};
  std::string script;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int event = 0; event < kEventCount; ++event) {
    const uint32_t startMs = static_cast<uint32_t>(event) * 2400 + 500;
    const uint32_t endMs = startMs + (event % 10 == 9 ? 3000 : 2000);
    auto time = [](uint32_t ms) {
      char text[32];
      std::snprintf(text, sizeof text, "%02u:%02u:%02u,%03u", ms / 3600000, ms / 60000 % 60,
                    ms / 1000 % 60, ms % 1000);
      return std::string(text);
    };
    script += std::to_string(event + 1) + "\n" + time(startMs) + " --> " + time(endMs) + "\n";
    const int lines = 1 + static_cast<int>(next() % 2);
    for (int line = 0; line < lines; ++line) {
      const bool italic = next() % 8 == 0;
      std::string text;
      const int words = 4 + static_cast<int>(next() % 5);
      for (int word = 0; word < words; ++word) {
        if (word > 0) text += ' ';
        text += kWords[next() % (sizeof kWords / sizeof kWords[0])];
      }
      script += (italic ? "<i>" + text + "</i>" : text) + "\n";
    }
    script += "\n";
  }
  return script;
}

// 24 minutes of a fansub-style episode: dialogue in three styles, signs that fade and turn,
// a sign that moves under a clip, boxes drawn under notes, and two 90-second karaoke songs.
std::string EpisodeScript() {
  std::string script =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\nWrapStyle: 0\n"
      "ScaledBorderAndShadow: yes\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize, "
      "PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
      "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
      "MarginL, MarginR, MarginV, Encoding\n"
      "Style: Default,DejaVu Sans,64,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,"
      "100,0,0,1,3,1,2,120,120,60,1\n"
      "Style: Top,DejaVu Sans,60,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,"
      "0,0,1,3,1,8,120,120,60,1\n"
      "Style: Italic,DejaVu Serif,64,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,-1,0,0,100,"
      "100,0,0,1,3,1,2,120,120,60,1\n"
      "Style: Sign,DejaVu Sans,48,&H0000FFFF,&H000000FF,&H00202020,&H00000000,-1,0,0,0,100,100,"
      "0,0,1,2,0,5,10,10,10,1\n"
      "Style: Karaoke,DejaVu Sans,54,&H00FFFFFF,&H00FF9A00,&H00101010,&H00000000,-1,0,0,0,100,"
      "100,0,0,1,3,0,8,10,10,30,1\n"
      "Style: Note,DejaVu Sans Mono,40,&H00C0FFC0,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,"
      "100,0,0,3,2,0,9,30,30,30,1\n"
      "Style: Title,DejaVu Serif,110,&H00FFFFFF,&H000000FF,&H00400000,&H00000000,-1,0,0,0,100,"
      "100,2,0,1,4,2,5,10,10,10,1\n\n[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  static const char* const kStyles[] = {"Default", "Default", "Default", "Italic", "Top"};
  auto time = [](uint32_t ms) {
    const uint32_t cs = ms / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u.%02u", cs / 360000, cs / 6000 % 60,
                  cs / 100 % 60, cs % 100);
    return std::string(text);
  };
  auto line = [&](int layer, uint32_t startMs, uint32_t endMs, const char* style,
                  const std::string& text) {
    script += "Dialogue: " + std::to_string(layer) + "," + time(startMs) + "," + time(endMs) + "," +
              style + ",,0,0,0,," + text + "\n";
  };
  constexpr uint32_t kLengthMs = 24 * 60000;
  uint32_t event = 0;
  for (uint32_t startMs = 500; startMs < kLengthMs; startMs += 2600, ++event) {
    line(0, startMs, startMs + 2200, kStyles[event % 5],
         "the night was long and we had no idea" +
             std::string(event % 3 == 0 ? "\\Nbut she said wait here" : ""));
    if (event % 7 == 0) {
      line(1, startMs, startMs + 3000, "Sign",
           "{\\fad(200,200)\\pos(" + std::to_string(300 + event % 13 * 100) +
               ",400)\\blur1.5\\frz" + std::to_string(event % 9) + "}WAIT HERE");
    }
    if (event % 11 == 0) {
      line(0, startMs + 500, startMs + 2500, "Sign",
           "{\\move(100,500,1800,520)\\clip(0,300,1920,800)}over the hills");
    }
    if (event % 13 == 0) {
      line(0, startMs, startMs + 2000, "Note",
           "{\\p1\\pos(1500,100)\\c&H303030&}m 0 0 l 300 0 300 120 0 120{\\p0}");
      line(1, startMs, startMs + 2000, "Note", "{\\pos(1650,160)\\an5}Note");
    }
  }
  for (const uint32_t songMs : {60000u, kLengthMs - 120000}) {
    for (uint32_t verse = 0; verse < 30; ++verse) {
      const uint32_t startMs = songMs + verse * 3000;
      line(2, startMs, startMs + 2900, "Karaoke",
           "{\\fad(150,150)}{\\kf30}dawn {\\kf45}comes {\\kf25}a{\\kf40}gain "
           "{\\kf50}o{\\kf35}ver");
    }
  }
  line(3, 150000, 155000, "Title", "{\\fad(500,500)\\blur3}Episode title");
  return script;
}

const std::vector<uint8_t>& ScriptBytes() {
  static const std::vector<uint8_t> bytes = [] {
    const std::string text = DialogueScript();
    return std::vector<uint8_t>(text.begin(), text.end());
  }();
  return bytes;
}

// The film's text in the tool's default style, or in the style a player gives a SubRip script
// that says nothing of its looks (a size of 18, an outline of 2 and a shadow of 3 half-opaque
// black, on a 288-line script: larger text, a wider outline and a shadow under it).
enum class FilmStyle { kToolDefault, kPlayerDefault };

SubripStyle StyleOf(FilmStyle film) {
  SubripStyle style;
  if (film == FilmStyle::kPlayerDefault) {
    constexpr double kScale = 1080.0 / 288;
    style.fontSize = 18 * kScale;
    style.outline = 2 * kScale;
    style.shadow = 3 * kScale;
    style.shadowColor = {0, 0, 0, 128};
    style.marginLeft = style.marginRight = style.marginVertical = 20 * kScale;
  }
  return style;
}

RenderOptions Options(int64_t jobs, FilmStyle film = FilmStyle::kToolDefault) {
  RenderOptions options;
  options.frameWidth = 1920;
  options.frameHeight = 1080;
  options.jobs = static_cast<int32_t>(jobs);
  options.style = StyleOf(film);
  return options;
}

const Reduce& Reducer() {
  static const Reduce reduce = PictureByPictureReducer();
  return reduce;
}

const Track& RenderedTrack() {
  static const Track track = [] {
    Report report;
    return RenderSubrip(ScriptBytes(), "dialogue.srt", Options(8), report);
  }();
  return track;
}

// The picture as the encoder takes it, an odd height padded below, leaving the track's own.
RgbaPicture Padded(const RgbaPicture& picture) {
  RgbaPicture padded = picture;
  PadToEvenHeight(padded);
  return padded;
}

const std::vector<IndexedPicture>& ReducedPictures() {
  static const std::vector<IndexedPicture> reduced = [] {
    std::vector<IndexedPicture> out;
    for (const TimedPicture& timed : RenderedTrack().pictures) {
      out.push_back(Reducer()(Padded(timed.picture)));
    }
    return out;
  }();
  return reduced;
}

std::filesystem::path BenchDirectory(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string("xsub_track_bench_") + name);
}

void ReportEvents(benchmark::State& state, std::size_t pictures) {
  state.SetItemsProcessed(state.iterations() * kEventCount);
  state.counters["pictures"] = static_cast<double>(pictures);
}

void ReportEvents(benchmark::State& state) { ReportEvents(state, RenderedTrack().pictures.size()); }

// A video frame that a player draws libass's images over, one a job; what it held before
// is the video's, which no one clears for the subtitles.
struct PlayerFrame {
  static constexpr int32_t kWidth = 1920;
  static constexpr int32_t kHeight = 1080;
  std::vector<uint8_t> rgba = std::vector<uint8_t>(std::size_t{kWidth} * kHeight * 4);
};

// Each image over the frame as a player blends it: its colour at the coverage times the
// colour's opacity, in 8-bit integers, clipped to the frame.
void CompositeImages(const std::vector<AlphaLayer>& layers, PlayerFrame& frame) {
  for (const AlphaLayer& layer : layers) {
    const uint32_t opacity = 255 - (layer.color & 0xFF);
    const uint32_t color[3] = {layer.color >> 24, (layer.color >> 16) & 0xFF,
                               (layer.color >> 8) & 0xFF};
    const int32_t x0 = std::max(layer.left, 0);
    const int32_t y0 = std::max(layer.top, 0);
    const int32_t x1 = std::min(layer.left + layer.width, PlayerFrame::kWidth);
    const int32_t y1 = std::min(layer.top + layer.height, PlayerFrame::kHeight);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* coverage = layer.alpha +
                                static_cast<std::ptrdiff_t>(y - layer.top) * layer.stride +
                                (x0 - layer.left);
      uint8_t* pixel =
          frame.rgba.data() + (static_cast<std::size_t>(y) * PlayerFrame::kWidth + x0) * 4;
      for (int32_t x = x0; x < x1; ++x, ++coverage, pixel += 4) {
        const uint32_t k = *coverage * opacity / 255;
        pixel[0] = static_cast<uint8_t>((k * color[0] + (255 - k) * pixel[0]) / 255);
        pixel[1] = static_cast<uint8_t>((k * color[1] + (255 - k) * pixel[1]) / 255);
        pixel[2] = static_cast<uint8_t>((k * color[2] + (255 - k) * pixel[2]) / 255);
      }
    }
  }
}

// What libass takes to render the frame of each interval, with one renderer per job: alone,
// nothing done with its images (the floor under rendering), or with its images composited
// over a frame as a player shows them (what a conversion is set beside).
void LibassFrames(benchmark::State& state, FilmStyle film, bool composite) {
  Report report;
  const std::string text(ScriptBytes().begin(), ScriptBytes().end());
  const std::vector<SubripEvent> events = ParseSubrip(text, "dialogue.srt", report);
  const RenderOptions options = Options(state.range(0), film);
  const std::string script = BuildAssScript(events, options.style, options.frameWidth,
                                            options.frameHeight, "dialogue.srt");
  std::vector<TimedItem> items;
  for (const SubripEvent& event : events) items.push_back({event.startMs, event.endMs});
  const std::vector<TimelineInterval> intervals = SplitTimeline(items).intervals;
  AssRendererConfig config;
  config.frameWidth = options.frameWidth;
  config.frameHeight = options.frameHeight;
  std::vector<PlayerFrame> frames(composite ? static_cast<std::size_t>(options.jobs) : 0);
  for (auto _ : state) {
    std::vector<std::unique_ptr<AssRenderer>> renderers(static_cast<std::size_t>(options.jobs));
    ForEachItem(intervals.size(), options.jobs, [&](std::size_t item, std::size_t worker) {
      std::unique_ptr<AssRenderer>& renderer = renderers[worker];
      if (!renderer) {
        renderer = AssRenderer::Create(script, "dialogue.srt", config);
        for (std::size_t i = 0; i < events.size(); ++i) {
          renderer->SetEventTimes(i, events[i].startMs,
                                  int64_t{events[i].endMs} - events[i].startMs);
        }
      }
      const std::vector<AlphaLayer> layers =
          renderer->Render(intervals[item].startMs, intervals[item].active, nullptr);
      if (composite) CompositeImages(layers, frames[worker]);
      benchmark::DoNotOptimize(layers);
    });
  }
  benchmark::DoNotOptimize(frames);
  ReportEvents(state);
}

void LibassAlone(benchmark::State& state) { LibassFrames(state, FilmStyle::kToolDefault, false); }
void LibassAlonePlayerStyle(benchmark::State& state) {
  LibassFrames(state, FilmStyle::kPlayerDefault, false);
}
void LibassComposite(benchmark::State& state) {
  LibassFrames(state, FilmStyle::kToolDefault, true);
}
void LibassCompositePlayerStyle(benchmark::State& state) {
  LibassFrames(state, FilmStyle::kPlayerDefault, true);
}

void Render(benchmark::State& state) {
  for (auto _ : state) {
    Report report;
    benchmark::DoNotOptimize(
        RenderSubrip(ScriptBytes(), "dialogue.srt", Options(state.range(0)), report));
  }
  ReportEvents(state);
}

void ReducePictures(benchmark::State& state) {
  const Track& track = RenderedTrack();
  for (auto _ : state) {
    std::vector<IndexedPicture> out(track.pictures.size());
    ForEachItem(track.pictures.size(), static_cast<int32_t>(state.range(0)),
                [&](std::size_t item, std::size_t) {
                  out[item] = Reducer()(Padded(track.pictures[item].picture));
                });
    benchmark::DoNotOptimize(out);
  }
  ReportEvents(state);
}

void EncodePackets(benchmark::State& state) {
  const Track& track = RenderedTrack();
  const std::vector<IndexedPicture>& reduced = ReducedPictures();
  for (auto _ : state) {
    std::vector<Packet> packets(reduced.size());
    ForEachItem(
        reduced.size(), static_cast<int32_t>(state.range(0)), [&](std::size_t item, std::size_t) {
          const TimedPicture& timed = track.pictures[item];
          Result<Packet> packet =
              Encode(Indices{reduced[item].indices},
                     Geometry{timed.left, timed.top, reduced[item].width, reduced[item].height},
                     reduced[item].colors, Interval{timed.startMs, timed.endMs});
          if (packet) packets[item] = std::move(*packet);
        });
    benchmark::DoNotOptimize(packets);
  }
  ReportEvents(state);
}

// The packet files and the manifest into a fresh directory, renamed into place.
void WritePackets(benchmark::State& state) {
  const Track& track = RenderedTrack();
  std::vector<Packet> packets;
  Manifest manifest;
  manifest.frameWidth = track.frameWidth;
  manifest.frameHeight = track.frameHeight;
  for (std::size_t i = 0; i < track.pictures.size(); ++i) {
    const TimedPicture& timed = track.pictures[i];
    const IndexedPicture& reduced = ReducedPictures()[i];
    Result<Packet> packet = Encode(Indices{reduced.indices},
                                   Geometry{timed.left, timed.top, reduced.width, reduced.height},
                                   reduced.colors, Interval{timed.startMs, timed.endMs});
    if (!packet) continue;
    char name[32];
    std::snprintf(name, sizeof name, "%05zu.xsub", i + 1);
    manifest.packets.push_back({name,
                                timed.startMs,
                                timed.endMs,
                                Geometry{timed.left, timed.top, reduced.width, reduced.height},
                                packet->size(),
                                {}});
    packets.push_back(std::move(*packet));
  }
  const std::filesystem::path directory = BenchDirectory("write");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(directory);
    state.ResumeTiming();
    StagingDirectory staging(directory);
    for (std::size_t i = 0; i < packets.size(); ++i) {
      staging.Write(manifest.packets[i].file, packets[i].bytes());
    }
    const std::string json = ManifestJson(manifest);
    staging.Write(kManifestName, {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
    staging.Commit();
  }
  std::filesystem::remove_all(directory);
  ReportEvents(state);
}

// The peak resident memory of a conversion into a directory, as the convert command runs it
// (with the allocator keeping freed memory), in a child process so that nothing of the other
// cases counts; in megabytes.
double ConversionPeakMegabytes(const std::string& name, const std::string& text, int32_t jobs) {
  const std::filesystem::path script = BenchDirectory(name.c_str());
  WriteFileBytes(script, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  const std::filesystem::path directory = BenchDirectory("peak_memory");
  std::filesystem::remove_all(directory);
  const pid_t child = fork();
  if (child == 0) {
    KeepFreedMemory();
    Report report;
    try {
      (void)ConvertScriptToDirectory(script, Options(jobs), Reducer(), directory, report);
    } catch (const std::exception&) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  const bool done = child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0;
  std::filesystem::remove_all(directory);
  std::filesystem::remove(script);
  return done ? static_cast<double>(usage.ru_maxrss) / 1024 : -1;  // ru_maxrss is in KiB
}

void PeakMemory(benchmark::State& state, const std::string& name, const std::string& text) {
  const int32_t jobs = static_cast<int32_t>(state.range(0));
  double peak = 0;
  for (auto _ : state) peak = ConversionPeakMegabytes(name, text, jobs);
  state.counters["peak_rss_MB"] = peak;
  state.counters["bound_MB"] = 150 + 40.0 * jobs;
}

void FilmPeakMemory(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = ScriptBytes();
  PeakMemory(state, "film.srt", std::string(bytes.begin(), bytes.end()));
}

void EpisodePeakMemory(benchmark::State& state) {
  static const std::string episode = EpisodeScript();
  PeakMemory(state, "episode.ass", episode);
}

// Read, parse, render, reduce, encode and write, as the convert command runs them: each picture
// reduced and encoded on the thread that rendered it, and written as soon as its place in time
// order is known, with the allocator keeping freed memory. Registered last, since that setting
// stays for the rest of the process.
void EndToEnd(benchmark::State& state, FilmStyle film) {
  KeepFreedMemory();  // as the convert command does
  const std::filesystem::path script = BenchDirectory("script.srt");
  WriteFileBytes(script, ScriptBytes());
  const std::filesystem::path directory = BenchDirectory("end_to_end");
  const int32_t jobs = static_cast<int32_t>(state.range(0));
  std::size_t packets = 0;
  for (auto _ : state) {
    // A fresh directory each time, as a user's run has; clearing the last one is not the run's.
    state.PauseTiming();
    std::filesystem::remove_all(directory);
    state.ResumeTiming();
    Report report;
    packets = ConvertScriptToDirectory(script, Options(jobs, film), Reducer(), directory, report)
                  .packets.size();
  }
  std::filesystem::remove_all(directory);
  std::filesystem::remove(script);
  // Counted from the run itself: the rendered track that the other cases share holds all its
  // pictures, whose memory would weigh on this one's.
  ReportEvents(state, packets);
}
void EndToEndToolStyle(benchmark::State& state) { EndToEnd(state, FilmStyle::kToolDefault); }
void EndToEndPlayerStyle(benchmark::State& state) { EndToEnd(state, FilmStyle::kPlayerDefault); }

// A line of text as libass gives it: a shadow, an outline and the fill, each a coverage mask
// with anti-aliased edges, placed a few pixels apart in a 1920 x 1080 frame.
struct TextLayers {
  std::vector<std::vector<uint8_t>> masks;
  std::vector<AlphaLayer> layers;
};
const TextLayers& LineOfTextLayers() {
  static const TextLayers text = [] {
    constexpr int32_t kWidth = 1200, kHeight = 110;
    constexpr uint32_t kColors[] = {0x00000080u, 0x000000FFu, 0xFFFFFFFFu};
    TextLayers made;
    for (int32_t layer = 0; layer < 3; ++layer) {
      std::vector<uint8_t> mask(static_cast<std::size_t>(kWidth) * kHeight);
      for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
          // Strokes 9 pixels apart, 5 wide, with a ramp of coverage at their edges.
          const int32_t phase = (x + y / 3 + layer) % 9;
          const int32_t ramp = phase < 5 ? 255 : phase == 5 || phase == 8 ? 128 : 0;
          mask[static_cast<std::size_t>(y) * kWidth + x] = static_cast<uint8_t>(ramp);
        }
      }
      made.masks.push_back(std::move(mask));
    }
    for (int32_t layer = 0; layer < 3; ++layer) {
      const int32_t shift = layer == 0 ? 4 : 0;
      made.layers.push_back({360 + shift, 900 + shift, kWidth, kHeight, kWidth,
                             made.masks[static_cast<std::size_t>(layer)].data(), kColors[layer]});
    }
    return made;
  }();
  return text;
}

// Composition of one line of text, by each build this CPU runs.
void ComposeCanvas(benchmark::State& state, CanvasBuild build) {
  const TextLayers& text = LineOfTextLayers();
  for (auto _ : state) {
    std::optional<PlacedPicture> placed = ComposeLayers(build, text.layers, 1920, 1080);
    benchmark::DoNotOptimize(placed);
    if (placed) RecyclePixels(std::move(placed->picture.rgba));
  }
  state.SetItemsProcessed(state.iterations() * 3 * 1200 * 110);
}
[[maybe_unused]] const bool kCanvasBenchmarks = [] {
  for (const cpu::Build<CanvasBuild>& build : kCanvasBuilds) {
    if (!build.runs()) continue;
    benchmark::RegisterBenchmark((std::string("track/compose_build/") + build.name).c_str(),
                                 ComposeCanvas, build.entry);
  }
  return true;
}();

void JobCounts(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("jobs")->Arg(1)->Arg(2)->Arg(4)->Arg(8);
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(LibassAlone)->Name("track/libass_alone")->Apply(JobCounts);
BENCHMARK(LibassAlonePlayerStyle)->Name("track/libass_alone/player_style")->Apply(JobCounts);
BENCHMARK(LibassComposite)->Name("track/libass_composite")->Apply(JobCounts);
BENCHMARK(LibassCompositePlayerStyle)
    ->Name("track/libass_composite/player_style")
    ->Apply(JobCounts);
BENCHMARK(Render)->Name("track/render")->Apply(JobCounts);
BENCHMARK(ReducePictures)->Name("track/reduce")->Apply(JobCounts);
BENCHMARK(EncodePackets)->Name("track/encode")->Apply(JobCounts);
BENCHMARK(WritePackets)->Name("track/write")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EndToEndToolStyle)->Name("track/end_to_end")->Apply(JobCounts);
BENCHMARK(EndToEndPlayerStyle)->Name("track/end_to_end/player_style")->Apply(JobCounts);
// Forked before this process's allocator setting matters to them: each child sets its own.
BENCHMARK(FilmPeakMemory)->Name("track/peak_memory/film")->Apply(JobCounts)->Iterations(1);
BENCHMARK(EpisodePeakMemory)->Name("track/peak_memory/episode")->Apply(JobCounts)->Iterations(1);

}  // namespace
}  // namespace xsub::track

BENCHMARK_MAIN();
