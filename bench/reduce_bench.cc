// The colour reducer's benchmark. It first prints the quality and packet-size table of the
// reducer, the exhaustive search (with the text's inks pinned as the reducer pins them, and
// free) and the baselines over each corpus (figures, not timings, and the same on every run),
// then times each method on each image with Google Benchmark.
//
//   xsub_reduce_bench [--corpus=DIR[,DIR...]] [--skip_report] [--show_colors]
//                     [Google Benchmark flags]
//   xsub_reduce_bench --write_previews=DIR    writes the pictures in bench/README.md and stops
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "reduce/backgrounds.h"
#include "reduce/exhaustive_search.h"
#include "reduce_baselines.h"
#include "xsub.hpp"
#include "xsub/reduce.hpp"

namespace {

namespace reduce = xsub::reduce;

// One decoded picture, with rows packed tightly at four bytes a pixel. View() lends a pointer into
// rgba, so the view is good only while this object lives and its vector is not resized.
struct CorpusImage {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;

  reduce::Image View() const {
    return {rgba.data(), width, height, static_cast<std::size_t>(width) * 4};
  }
};

// Appends rather than chains operator+, which g++ 12 wrongly flags under -Wrestrict.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (const std::string_view part : parts) joined.append(part);
  return joined;
}

// Uses libpng's simplified reader in its two steps. The first reads the header and gives the size;
// the format set between them makes the second convert whatever the file holds to 8-bit RGBA. On
// false, the output may be partly filled and should be dropped.
bool ReadPng(const std::string& path, CorpusImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

// The corpus in a fixed order: the list file names the images.
std::vector<CorpusImage> LoadCorpus(const std::string& directory) {
  std::vector<CorpusImage> corpus;
  FILE* const list = std::fopen(Join({directory, "/images.txt"}).c_str(), "r");
  // A list that cannot be opened gives an empty corpus, which main reports as an error.
  if (list == nullptr) return corpus;
  char line[256];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    // Blank lines and lines starting with # name no image.
    if (name.empty() || name[0] == '#') continue;
    CorpusImage image;
    image.name = name;
    if (ReadPng(Join({directory, "/", name, ".png"}), image)) {
      corpus.push_back(std::move(image));
    } else {
      // An unreadable image is left out and loading goes on, so the report's means and totals
      // cover only the images that loaded.
      std::fprintf(stderr, "cannot read %s/%s.png\n", directory.c_str(), name.c_str());
    }
  }
  std::fclose(list);
  return corpus;
}

// A reducer under a name that serves as table heading and as the first part of its benchmark's
// name.
struct Method {
  const char* name;
  std::function<reduce::Reduction(const reduce::Image&)> run;
};

// Moves the reduction out of the result, which has to hold a value here.
reduce::Reduction Ours(const reduce::Image& image, bool dither) {
  reduce::Options options;
  options.dither = dither;
  return std::move(*reduce::Reduce(image, options));
}

const std::vector<Method>& Methods() {
  static const std::vector<Method> methods = {
      {"reduce", [](const reduce::Image& image) { return Ours(image, false); }},
      {"reduce_dither", [](const reduce::Image& image) { return Ours(image, true); }},
      {"threshold_most_used", xsub::bench::ThresholdAndMostUsed},
      {"general_quantizer",
       [](const reduce::Image& image) { return xsub::bench::GeneralQuantizer(image); }},
      {"general_quantizer_fastest",
       [](const reduce::Image& image) {
         return xsub::bench::GeneralQuantizer(image, xsub::bench::kFastestQuantizerSpeed);
       }},
  };
  return methods;
}

// Encodes at a fixed position and for a fixed interval, so that sizes differ only through the
// picture and its colours. A failed encode counts as 0 bytes, which also lowers the report's
// total.
std::size_t PacketSize(const reduce::Reduction& reduction) {
  const std::vector<uint8_t> packed = reduce::PackTwoPerByte(reduction);
  const xsub::Result<xsub::Packet> packet =
      xsub::Encode(packed, {0, 0, reduction.width, reduction.height}, reduction.colors, {0, 1000});
  return packet ? packet->size() : 0;
}

struct Figures {
  double psnr = 0;
  double worstPsnr = 0;
  double packetBytes = 0;
};

// Scores against the original RGBA picture, so every method is judged by the same measure whatever
// it optimizes itself.
Figures Measure(const CorpusImage& image, const reduce::Reduction& reduction) {
  const reduce::Result<reduce::Score> score =
      reduce::ScoreReduction(image.View(), reduction.indices, reduction.colors);
  return {score->psnr, score->worstPsnr, static_cast<double>(PacketSize(reduction))};
}

// A picture for the eye: a part of an image over the gradient background, as the original and
// then as each method shows it, one above the other.
bool WritePreview(const CorpusImage& image, const std::string& path) {
  constexpr int32_t kLeft = 560;
  constexpr int32_t kTop = 50;
  constexpr int32_t kWidth = 800;
  constexpr int32_t kHeight = 110;
  if (image.width < kLeft + kWidth || image.height < kTop + kHeight) return false;
  const std::vector<reduce::Color> gradient = reduce::GradientColumns(image.width);
  std::vector<reduce::Reduction> shown;
  for (const Method& method : Methods()) {
    const std::string_view name = method.name;
    if (name != "reduce_dither" && name != "general_quantizer_fastest") {
      shown.push_back(method.run(image.View()));
    }
  }
  std::vector<uint8_t> rgb;
  for (std::size_t panel = 0; panel <= shown.size(); ++panel) {
    for (int32_t y = kTop; y < kTop + kHeight; ++y) {
      for (int32_t x = kLeft; x < kLeft + kWidth; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
        const uint8_t* const pixel = &image.rgba[at * 4];
        const reduce::Color& below = gradient[static_cast<std::size_t>(x)];
        for (std::size_t c = 0; c < 3; ++c) {
          int value = below[c];
          if (panel == 0) {
            value = (pixel[3] * pixel[c] + (255 - pixel[3]) * below[c] + 127) / 255;
          } else if (const uint8_t index = shown[panel - 1].indices[at]; index != 0) {
            value = shown[panel - 1].colors[index - 1u][c];
          }
          rgb.push_back(static_cast<uint8_t>(value));
        }
      }
    }
  }
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = kWidth;
  out.height = static_cast<png_uint_32>(kHeight * (shown.size() + 1));
  out.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&out, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

void PrintColors(const reduce::Reduction& reduction) {
  for (const reduce::Color& color : reduction.colors) {
    std::printf(" %02X%02X%02X", color[0], color[1], color[2]);
  }
}

// With showColors, each method's three colours follow its figures.
void PrintReport(const std::string& directory, const std::vector<CorpusImage>& corpus,
                 bool showColors) {
  std::vector<Method> methods = Methods();
  methods.push_back({"exhaustive", [](const reduce::Image& image) {
                       return std::move(*reduce::ReduceExhaustively(image));
                     }});
  methods.push_back({"exhaustive_free_inks", [](const reduce::Image& image) {
                       return std::move(*reduce::ReduceExhaustively(
                           image, reduce::kExhaustiveCandidates, reduce::InkPinning::kFree));
                     }});
  std::printf("%s\nQuality (composite PSNR dB / worst background PSNR dB / packet bytes)\n",
              directory.c_str());
  std::printf("%-32s", "image");
  for (const Method& method : methods) std::printf(" | %-26s", method.name);
  std::printf("\n");
  std::vector<Figures> sums(methods.size());
  // The images where the reducer's composite PSNR falls below a general quantizer's, either
  // setting: the goal is none.
  std::string below;
  for (const CorpusImage& image : corpus) {
    std::printf("%-32s", image.name.c_str());
    double ours = 0;
    double quantizer = 0;
    for (std::size_t m = 0; m < methods.size(); ++m) {
      const reduce::Reduction reduction = methods[m].run(image.View());
      const Figures figures = Measure(image, reduction);
      const std::string_view name = methods[m].name;
      if (name == "reduce") ours = figures.psnr;
      if (name.substr(0, 17) == "general_quantizer") quantizer = std::max(quantizer, figures.psnr);
      sums[m].psnr += figures.psnr;
      sums[m].worstPsnr += figures.worstPsnr;
      sums[m].packetBytes += figures.packetBytes;
      std::printf(" | %6.2f %6.2f %12.0f", figures.psnr, figures.worstPsnr, figures.packetBytes);
      if (showColors) PrintColors(reduction);
    }
    std::printf("\n");
    if (ours < quantizer) below += " " + image.name;
  }
  const double count = static_cast<double>(corpus.size());
  std::printf("%-32s", "mean (bytes: total)");
  for (const Figures& sum : sums) {
    std::printf(" | %6.2f %6.2f %12.0f", sum.psnr / count, sum.worstPsnr / count, sum.packetBytes);
  }
  std::printf("\nreduce below a general quantizer:%s\n\n", below.empty() ? " none" : below.c_str());
  std::fflush(stdout);
}

// Takes --name or --name=value out of the arguments and returns its value: "1" for the bare form,
// the fallback if it is absent, the last one if it is repeated. The other arguments move down in
// argv and argc shrinks, so Google Benchmark doesn't see flags it would reject.
std::string TakeFlag(int& argc, char** argv, std::string_view name, const char* fallback) {
  std::string value = fallback;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.substr(0, 2) == "--" && argument.substr(2, name.size()) == name) {
      const std::string_view rest = argument.substr(2 + name.size());
      // The name must end here. With the name "corpus", --corpus=a matches, while --corpus_size=a
      // leaves "_size=a" and is passed on.
      if (rest.empty() || rest[0] == '=') {
        value.assign(rest.empty() ? std::string_view("1") : rest.substr(1));
        continue;
      }
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string directories = TakeFlag(argc, argv, "corpus", XSUB_REDUCE_CORPORA);
  const bool skipReport = TakeFlag(argc, argv, "skip_report", "") == "1";
  const bool showColors = TakeFlag(argc, argv, "show_colors", "") == "1";
  const std::string previews = TakeFlag(argc, argv, "write_previews", "");
  // Every image of every corpus, in order; each corpus is reported on its own.
  static std::vector<CorpusImage> all;
  std::vector<std::pair<std::string, std::vector<CorpusImage>>> corpora;
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(',', start);
    if (end == std::string::npos) end = directories.size();
    const std::string directory = directories.substr(start, end - start);
    start = end + 1;
    if (directory.empty()) continue;
    std::vector<CorpusImage> corpus = LoadCorpus(directory);
    if (corpus.empty()) {
      std::fprintf(stderr, "no corpus images in %s\n", directory.c_str());
      return 1;
    }
    all.insert(all.end(), corpus.begin(), corpus.end());
    corpora.emplace_back(directory, std::move(corpus));
  }
  if (!previews.empty()) {
    for (const CorpusImage& image : all) {
      const std::string path = Join({previews, "/", image.name, "_preview.png"});
      if (WritePreview(image, path)) std::printf("wrote %s\n", path.c_str());
    }
    return 0;
  }
  if (!skipReport) {
    for (const auto& [directory, corpus] : corpora) PrintReport(directory, corpus, showColors);
  }
  for (const Method& method : Methods()) {
    for (const CorpusImage& image : all) {
      const std::string name = Join({method.name, "/", image.name});
      benchmark::RegisterBenchmark(name.c_str(), [&method, &image](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(method.run(image.View()));
        state.SetItemsProcessed(state.iterations() * image.width * image.height);
      });
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
