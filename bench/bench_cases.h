// The benchmark cases: one operation each, with the pixels and bytes it handles, registered
// both with Google Benchmark and for the instruction count that bench/run takes with callgrind.
#ifndef XSUB_BENCH_BENCH_CASES_H_
#define XSUB_BENCH_BENCH_CASES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_inputs.h"

namespace xsub::bench {

struct BenchCase {
  std::string name;                     // "encode/hd_1920x1080"
  std::function<void()> run;            // one operation; keeps its result from being optimised away
  int64_t pixels = 0;                   // per operation, for items per second
  int64_t bytes = 0;                    // per operation, for bytes per second
  std::map<std::string, double> facts;  // measured once, reported as constant counters
};

struct BenchOptions {
  std::string corpus;
};

// The corpus bitmaps (a message on stderr when there are none), then the generated ones: uniform
// 1920 x 1080, the worst case 720 x 362 (its top field just under 65,536 bytes) and text-like
// strokes at 3840 x 2160. Built on the first call.
const std::vector<Bitmap>& BenchBitmaps(const BenchOptions& options);

// Each source file adds its cases; the inputs they need live as long as the program.
void AddEncodeCases(const BenchOptions& options, std::vector<BenchCase>& cases);
void AddDecodeCases(const BenchOptions& options, std::vector<BenchCase>& cases);
void AddScanCases(const BenchOptions& options, std::vector<BenchCase>& cases);

// A build's name as a part of a case name: "bit manipulation" becomes "bit_manipulation".
std::string BuildName(const char* name);

// Runs a case once, out of line, so that callgrind can count just its instructions.
void MeasuredRun(const BenchCase& benchCase);

}  // namespace xsub::bench

#endif  // XSUB_BENCH_BENCH_CASES_H_
