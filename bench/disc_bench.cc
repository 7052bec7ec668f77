// Disc tracks: a feature-length PGS stream (1,500 display sets at 1920 x 1080, every twentieth
// picture faded out by three palette updates) and a VobSub track (1,500 units at 720 x 576, one
// in ten with anti-aliased edges at partial contrast), both made by the test writers. Each is
// timed stage by stage (read, decode, reduce, encode, write) and end to end as xsub convert runs
// it, for 1 to 8 jobs. The PGS track is also made 720p and 576-line end to end, and its
// resized pictures are held to an ideal resize (fit_quality.h).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fit_quality.h"
#include "support/disc/pgs_writer.h"
#include "support/disc/vobsub_writer.h"
#include "track/base/parallel.h"
#include "track/disc/disc_track.h"
#include "track/fit/resize_picture.h"
#include "track/picture/packet_pixels.h"
#include "track/picture/picture_encoder.h"
#include "xsub/track.hpp"

namespace xsub::track {
namespace {

constexpr int kPictureCount = 1500;

uint32_t Next(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7FFF;
}

// Lines of text-like glyphs: each letter one or two upright strokes, some with a bar across,
// the fill in index 1 inside an outline of index 2 with a soft edge of index 3 beside it;
// letters a few pixels apart, words further.
void DrawBox(std::vector<uint8_t>& indices, int width, int left, int top, int right, int bottom) {
  for (int y = top - 3; y < bottom + 3; ++y) {
    for (int x = left - 3; x < right + 3; ++x) {
      uint8_t& pixel = indices[static_cast<std::size_t>(y * width + x)];
      const bool inside = x >= left && x < right && y >= top && y < bottom;
      const bool edge = x < left - 2 || x >= right + 2 || y < top - 2 || y >= bottom + 2;
      const uint8_t ink = inside ? 1 : edge ? 3 : 2;
      if (pixel == 0 || ink < pixel) pixel = ink;
    }
  }
}

std::vector<uint8_t> TextLines(int width, int height, uint32_t seed) {
  std::vector<uint8_t> indices(static_cast<std::size_t>(width * height), 0);
  const int lineHeight = 60;
  for (int top = 0; top + lineHeight <= height; top += lineHeight) {
    int x = 8;
    while (x + 40 < width) {
      const int letter = 14 + static_cast<int>(Next(seed) % 12);
      const int shape = static_cast<int>(Next(seed) % 4);
      const int high = top + (shape == 0 ? 8 : 20);
      DrawBox(indices, width, x + 3, high, x + 8, top + 50);
      if (shape != 1) DrawBox(indices, width, x + letter - 8, top + 20, x + letter - 3, top + 50);
      if (shape >= 2) DrawBox(indices, width, x + 3, top + 20, x + letter - 3, top + 25);
      x += letter + (Next(seed) % 5 == 0 ? 18 : 3);
    }
  }
  return indices;
}

const std::vector<uint8_t>& PgsStream() {
  static const std::vector<uint8_t> stream = [] {
    const std::vector<xsub::testing::PgsEntry> palette = {
        {1, 235, 128, 128, 255}, {2, 16, 128, 128, 255}, {3, 126, 128, 128, 120}};
    xsub::testing::PgsWriter writer;
    uint32_t seed = 7;
    for (int set = 0; set < kPictureCount; ++set) {
      const uint32_t pts = 90 * (500 + static_cast<uint32_t>(set) * 3000);
      const int lines = 1 + static_cast<int>(Next(seed) % 2);
      const int width = 600 + static_cast<int>(Next(seed) % 600);
      const auto x = static_cast<uint16_t>((1920 - width) / 2);
      const auto y = static_cast<uint16_t>(1000 - 60 * lines);
      writer.EpochWith(pts, 1920, 1080, palette,
                       {{x, y, static_cast<uint16_t>(width), static_cast<uint16_t>(60 * lines),
                         TextLines(width, 60 * lines, seed)}});
      if (set % 20 == 19) {
        for (uint8_t step = 1; step <= 3; ++step) {
          const uint32_t at = pts + 90u * 1800 + 90u * 100 * step;
          writer.Composition(at, 1920, 1080, xsub::testing::kPgsNormal, true, 0, {});
          const auto alpha = static_cast<uint8_t>(255 - 60 * step);
          writer.Palette(at, 0, {{1, 235, 128, 128, alpha}, {2, 16, 128, 128, alpha}});
          writer.End(at);
        }
      }
      writer.Clear(pts + 90u * 2200, 1920, 1080);
    }
    return writer.bytes();
  }();
  return stream;
}

const xsub::testing::VobSubFilesBytes& VobSubFiles() {
  static const xsub::testing::VobSubFilesBytes files = [] {
    std::vector<xsub::testing::VobSubUnitToWrite> units;
    uint32_t seed = 11;
    for (int unit = 0; unit < kPictureCount; ++unit) {
      xsub::testing::VobSubUnitToWrite written;
      written.ms = 500 + static_cast<uint32_t>(unit) * 3000;
      written.stopDate = 190;  // 2.16 s
      const int lines = 1 + static_cast<int>(Next(seed) % 2);
      written.width = static_cast<uint16_t>(300 + Next(seed) % 360);
      written.height = static_cast<uint16_t>(60 * lines);
      written.x = static_cast<uint16_t>((720 - written.width) / 2);
      written.y = static_cast<uint16_t>(560 - written.height);
      written.indices = TextLines(written.width, written.height, seed);
      written.colors = {0, 1, 2, 4};
      written.alpha = unit % 10 == 9 ? std::array<uint8_t, 4>{0, 15, 15, 7}
                                     : std::array<uint8_t, 4>{0, 15, 15, 15};
      units.push_back(std::move(written));
    }
    return xsub::testing::WriteVobSub(
        units, {"en"},
        {0x000000, 0xf0f0f0, 0x101010, 0x808080, 0x606060, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 720,
        576);
  }();
  return files;
}

std::filesystem::path BenchDirectory() {
  return std::filesystem::temp_directory_path() / "xsub_disc_bench";
}

void WriteFile(const std::filesystem::path& file, const void* data, std::size_t size) {
  std::ofstream(file, std::ios::binary)
      .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The input file of each kind, written once.
std::filesystem::path Input(bool pgs) {
  static const bool written = [] {
    std::filesystem::create_directories(BenchDirectory());
    WriteFile(BenchDirectory() / "film.sup", PgsStream().data(), PgsStream().size());
    WriteFile(BenchDirectory() / "film.idx", VobSubFiles().idx.data(), VobSubFiles().idx.size());
    WriteFile(BenchDirectory() / "film.sub", VobSubFiles().sub.data(), VobSubFiles().sub.size());
    return true;
  }();
  (void)written;
  return BenchDirectory() / (pgs ? "film.sup" : "film.idx");
}

// A copy of picture with the even height a packet holds.
RgbaPicture Padded(const RgbaPicture& picture) {
  RgbaPicture padded = picture;
  PadToEvenHeight(padded);
  return padded;
}

const Reduce& Reducer() {
  static const Reduce reduce = PictureByPictureReducer();
  return reduce;
}

const Track& Decoded(bool pgs) {
  static const Track tracks[2] = {[] {
                                    Report report;
                                    return ReadDiscTrack(Input(false), {}, report);
                                  }(),
                                  [] {
                                    Report report;
                                    return ReadDiscTrack(Input(true), {}, report);
                                  }()};
  return tracks[pgs ? 1 : 0];
}

// What encoding a picture of the decoded track gives, reduced unless exact.
const std::vector<IndexedPicture>& Reduced(bool pgs) {
  static std::vector<IndexedPicture> reduced[2];
  std::vector<IndexedPicture>& out = reduced[pgs ? 1 : 0];
  if (out.empty()) {
    for (const TimedPicture& timed : Decoded(pgs).pictures) {
      out.push_back(timed.exact ? *timed.exact : Reducer()(Padded(timed.picture)));
    }
  }
  return out;
}

void Count(benchmark::State& state, bool pgs) {
  state.SetItemsProcessed(state.iterations() * kPictureCount);
  state.counters["pictures"] = static_cast<double>(Decoded(pgs).pictures.size());
}

// The file read and planned: segments or packs, display sets or units, times, no pixels.
void ReadStage(benchmark::State& state, bool pgs) {
  Input(pgs);
  for (auto _ : state) {
    const DiscSummary summary = SummariseDiscTrack(Input(pgs), {});
    benchmark::DoNotOptimize(summary);
  }
  Count(state, pgs);
}

void DecodeStage(benchmark::State& state, bool pgs) {
  Input(pgs);
  for (auto _ : state) {
    Report report;
    DiscReadOptions options;
    options.jobs = static_cast<int32_t>(state.range(0));
    benchmark::DoNotOptimize(ReadDiscTrack(Input(pgs), options, report));
  }
  Count(state, pgs);
}

void ReduceStage(benchmark::State& state, bool pgs) {
  const Track& track = Decoded(pgs);
  for (auto _ : state) {
    std::vector<IndexedPicture> out(track.pictures.size());
    ForEachItem(track.pictures.size(), static_cast<int32_t>(state.range(0)),
                [&](std::size_t item, std::size_t) {
                  const TimedPicture& timed = track.pictures[item];
                  if (!timed.exact) out[item] = Reducer()(Padded(timed.picture));
                });
    benchmark::DoNotOptimize(out);
  }
  Count(state, pgs);
}

void EncodeStage(benchmark::State& state, bool pgs) {
  const Track& track = Decoded(pgs);
  const std::vector<IndexedPicture>& reduced = Reduced(pgs);
  for (auto _ : state) {
    std::vector<Packet> packets(reduced.size());
    ForEachItem(
        reduced.size(), static_cast<int32_t>(state.range(0)), [&](std::size_t item, std::size_t) {
          const TimedPicture& timed = track.pictures[item];
          IndexedPicture even = reduced[item];
          if (even.height % 2 != 0) {
            ++even.height;
            even.indices.resize(even.indices.size() + static_cast<std::size_t>(even.width));
          }
          Result<Packet> packet = Encode(Indices{even.indices},
                                         Geometry{timed.left, timed.top, even.width, even.height},
                                         even.colors, Interval{timed.startMs, timed.endMs});
          if (packet) packets[item] = std::move(*packet);
        });
    benchmark::DoNotOptimize(packets);
  }
  Count(state, pgs);
}

const EncodedTrack& Encoded(bool pgs) {
  static EncodedTrack tracks[2];
  EncodedTrack& track = tracks[pgs ? 1 : 0];
  if (track.pictures.empty()) {
    Report report;
    track = ConvertDiscTrack(Input(pgs), {}, Reducer(), report);
  }
  return track;
}

void WriteStage(benchmark::State& state, bool pgs) {
  const EncodedTrack& track = Encoded(pgs);
  const std::filesystem::path out = BenchDirectory() / "written";
  for (auto _ : state) {
    std::filesystem::remove_all(out);
    benchmark::DoNotOptimize(WriteTrackDirectory(track, out, 1));
  }
  std::filesystem::remove_all(out);
  Count(state, pgs);
}

// As xsub convert runs it: the file read and planned, each picture decoded, reduced (unless
// exact) and encoded on one of the jobs and its file written as soon as its place in time order
// is known.
void EndToEnd(benchmark::State& state, bool pgs) {
  const std::filesystem::path out = BenchDirectory() / "converted";
  Input(pgs);
  KeepFreedMemory();
  for (auto _ : state) {
    std::filesystem::remove_all(out);
    Report report;
    DiscReadOptions options;
    options.jobs = static_cast<int32_t>(state.range(0));
    benchmark::DoNotOptimize(
        ConvertDiscTrackToDirectory(Input(pgs), options, Reducer(), out, report));
  }
  std::filesystem::remove_all(out);
  Count(state, pgs);
}

// The PGS track made for another frame, as xsub convert --frame runs it.
void EndToEndResized(benchmark::State& state, ScreenFrame target) {
  const std::filesystem::path out = BenchDirectory() / "resized";
  Input(true);
  KeepFreedMemory();
  for (auto _ : state) {
    std::filesystem::remove_all(out);
    Report report;
    TrackOptions options;
    options.jobs = static_cast<int32_t>(state.range(0));
    options.frameWidth = static_cast<int32_t>(target.width);
    options.frameHeight = static_cast<int32_t>(target.height);
    benchmark::DoNotOptimize(ConvertTrackToDirectory(Input(true), options, Reducer(), out, report));
  }
  std::filesystem::remove_all(out);
  Count(state, true);
}

// Every decoded picture resized, alone: the stage that fitting to another frame adds.
void ResizeStage(benchmark::State& state, ScreenFrame target) {
  const Track& track = Decoded(true);
  VideoFit fit;
  fit.frame = target;
  const FitGeometry geometry = PlanFit(fit, {1920, 1080});
  for (auto _ : state) {
    std::vector<ResizedPicture> out(track.pictures.size());
    ForEachItem(track.pictures.size(), static_cast<int32_t>(state.range(0)),
                [&](std::size_t item, std::size_t) {
                  const TimedPicture& timed = track.pictures[item];
                  out[item] = ResizePicture(timed.picture, timed.left, timed.top, geometry);
                });
    benchmark::DoNotOptimize(out);
  }
  Count(state, true);
}

// Composite PSNR in dB of every picture resized and reduced, once: ours beside an ideal resize
// and a nearest-pixel one, each reduced alike.
void ResizeQuality(benchmark::State& state, ScreenFrame target) {
  FitQuality quality;
  for (auto _ : state) quality = MeasureFitQuality(Decoded(true), target, Reducer());
  state.counters["ours_dB"] = quality.ours;
  state.counters["ideal_dB"] = quality.ideal;
  state.counters["nearest_dB"] = quality.nearest;
  state.counters["ours_minus_ideal_dB"] = quality.ours - quality.ideal;
  state.counters["nearest_minus_ideal_dB"] = quality.nearest - quality.ideal;
  state.counters["pictures"] = static_cast<double>(quality.pictures);
}

void RegisterResized() {
  for (const ScreenFrame target : {ScreenFrame{1280, 720}, ScreenFrame{720, 576}}) {
    const std::string size = std::to_string(target.width) + "x" + std::to_string(target.height);
    benchmark::RegisterBenchmark(
        ("disc/pgs/end_to_end_" + size).c_str(),
        [target](benchmark::State& state) { EndToEndResized(state, target); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ArgName("jobs")
        ->Arg(1)
        ->Arg(8);
    benchmark::RegisterBenchmark(("disc/pgs/resize_" + size).c_str(),
                                 [target](benchmark::State& state) { ResizeStage(state, target); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ArgName("jobs")
        ->Arg(1)
        ->Arg(8);
    benchmark::RegisterBenchmark(
        ("disc/pgs/resize_quality_" + size).c_str(),
        [target](benchmark::State& state) { ResizeQuality(state, target); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
}

void Register() {
  for (const bool pgs : {true, false}) {
    const std::string kind = pgs ? "disc/pgs/" : "disc/vobsub/";
    const auto add = [&](const char* stage, void (*run)(benchmark::State&, bool), bool jobs) {
      benchmark::internal::Benchmark* bench = benchmark::RegisterBenchmark(
          (kind + stage).c_str(), [run, pgs](benchmark::State& state) { run(state, pgs); });
      bench->Unit(benchmark::kMillisecond)->UseRealTime();
      if (jobs) bench->ArgName("jobs")->Arg(1)->Arg(2)->Arg(4)->Arg(8);
    };
    add("read", ReadStage, false);
    add("decode", DecodeStage, true);
    add("reduce", ReduceStage, true);
    add("encode", EncodeStage, true);
    add("write", WriteStage, false);
    add("end_to_end", EndToEnd, true);
  }
  RegisterResized();
}

}  // namespace
}  // namespace xsub::track

int main(int argc, char** argv) {
  xsub::track::Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
