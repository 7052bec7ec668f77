/*
 * Holds what the case builders share: one bitmap list, built once and handed out by reference, a
 * name cleaner, and an out-of-line call to a case.
 */
#include "bench_cases.h"

#include <cstdio>

namespace xsub::bench {

const std::vector<Bitmap>& BenchBitmaps(const BenchOptions& options) {
  // The first call's options decide the list; later calls get the same one whatever they pass.
  static const std::vector<Bitmap> bitmaps = [&options] {
    std::string message;
    std::vector<Bitmap> all = LoadCorpus(options.corpus, &message);
    if (!message.empty()) std::fprintf(stderr, "corpus benchmarks: %s\n", message.c_str());
    all.push_back(UniformBitmap(1920, 1080, 0));
    all.push_back(WorstCaseBitmap(720, 362));
    all.push_back(TextLikeBitmap(3840, 2160));
    return all;
  }();
  return bitmaps;
}

std::string BuildName(const char* name) {
  std::string text = name;
  for (char& c : text) {
    if (c == ' ') c = '_';
  }
  return text;
}

__attribute__((noinline)) void MeasuredRun(const BenchCase& benchCase) { benchCase.run(); }

}  // namespace xsub::bench
