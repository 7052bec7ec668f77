// The benchmark program. Besides Google Benchmark's own flags it takes
//   --corpus=DIR             the rendered bitmaps (default: $XSUB_BENCH_CORPUS; without
//                            either, the generated bitmaps alone)
//   --list_cases             prints each case with its pixels and bytes per operation
//   --run_case=NAME --times=N runs one case N times and nothing else, for callgrind
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_cases.h"

namespace {

using xsub::bench::BenchCase;

// Removes --name=value (or a bare --name, as "1") from argv and returns the value, or fallback
// when the flag is absent.
std::string TakeFlag(int& argc, char** argv, std::string_view name, const char* fallback) {
  std::string_view value = fallback;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.substr(0, 2) == "--" && argument.substr(2, name.size()) == name) {
      const std::string_view rest = argument.substr(2 + name.size());
      if (rest.empty()) {
        value = "1";
        continue;
      }
      if (rest[0] == '=') {
        value = rest.substr(1);
        continue;
      }
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  return std::string(value);
}

void Register(const BenchCase& benchCase) {
  benchmark::RegisterBenchmark(benchCase.name.c_str(), [&benchCase](benchmark::State& state) {
    for (auto _ : state) benchCase.run();
    state.SetItemsProcessed(state.iterations() * benchCase.pixels);
    state.SetBytesProcessed(state.iterations() * benchCase.bytes);
    for (const auto& [key, value] : benchCase.facts) state.counters[key] = value;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const char* const fromEnvironment = std::getenv("XSUB_BENCH_CORPUS");
  xsub::bench::BenchOptions options;
  options.corpus =
      TakeFlag(argc, argv, "corpus", fromEnvironment != nullptr ? fromEnvironment : "");
  const std::string runCase = TakeFlag(argc, argv, "run_case", "");
  const int times = std::atoi(TakeFlag(argc, argv, "times", "1").c_str());
  const bool list = !TakeFlag(argc, argv, "list_cases", "").empty();

  static std::vector<BenchCase> cases;
  xsub::bench::AddEncodeCases(options, cases);
  xsub::bench::AddDecodeCases(options, cases);
  xsub::bench::AddScanCases(options, cases);

  if (list) {
    for (const BenchCase& c : cases) {
      std::printf("%s %lld %lld\n", c.name.c_str(), static_cast<long long>(c.pixels),
                  static_cast<long long>(c.bytes));
    }
    return 0;
  }
  if (!runCase.empty()) {
    for (const BenchCase& c : cases) {
      if (c.name != runCase) continue;
      for (int i = 0; i < times; ++i) xsub::bench::MeasuredRun(c);
      return 0;
    }
    std::fprintf(stderr, "no case named %s\n", runCase.c_str());
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const BenchCase& c : cases) Register(c);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
