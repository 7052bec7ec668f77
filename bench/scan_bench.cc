// Scanning for the start-code prefix: the library, the plain reference, and memchr for a byte
// the buffer does not hold (the speed of reading it once); and each build of the encoder's two
// scans, the run ends of 32 pixels and the search for the end of a long run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench_cases.h"
#include "bitstream/start_code.h"
#include "codec/encode/byte_search.h"
#include "codec/encode/run_end_scan.h"
#include "reference/reference_bitstream.h"
#include "support/builds.h"
#include "xsub.h"

namespace xsub::bench {
namespace {

constexpr std::size_t kScanBytes = std::size_t{64} << 20;
constexpr int kPrefixCount = 16;
// Left out of the random bytes so that memchr for it reads the whole buffer.
constexpr uint8_t kAbsentByte = 0xFF;

// Random bytes with a few prefixes planted at random places; random bytes hold some of their own.
std::vector<uint8_t> ScanBuffer() {
  std::vector<uint8_t> bytes(kScanBytes);
  std::mt19937_64 random(64);
  std::uniform_int_distribution<int> value(0, kAbsentByte - 1);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(value(random));
  std::uniform_int_distribution<std::size_t> where(0, kScanBytes - 8);
  for (int i = 0; i < kPrefixCount; ++i) {
    const std::size_t at = where(random);
    bytes[at] = 0x00;
    bytes[at + 1] = 0x00;
    bytes[at + 2] = 0x01;
  }
  return bytes;
}

// Every prefix from the start to the end, as a host walks a stream: after each find it moves
// on by one byte.
template <typename Scan>
int32_t CountPrefixes(const std::vector<uint8_t>& bytes, Scan scan) {
  const auto last = static_cast<int32_t>(bytes.size() - 4);
  int32_t position = 0, found = 0;
  while (scan(bytes.data(), &position, last) != 0) {
    ++found;
    ++position;
  }
  return found;
}

// Runs of one byte 4 KiB long, each of another value than the one before: the search for the end
// of a run reads a run at a call, as the line coder asks it to for a wide run of one colour.
constexpr std::size_t kRunBytes = 4096;
std::vector<uint8_t> LongRuns() {
  std::vector<uint8_t> bytes(std::size_t{16} << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i / kRunBytes % 15 + 1);
  return bytes;
}

// The run ends of every 16-byte window of bytes, as the line coder scans a line.
uint32_t ScanEveryWindow(const std::vector<uint8_t>& bytes, codec::RunEndScan scan) {
  alignas(16) uint8_t colors[codec::kScanPixels];
  uint32_t ends = 0;
  for (std::size_t at = 0; at + codec::kScanReach <= bytes.size(); at += codec::kScanBytes) {
    ends ^= scan(bytes.data() + at, colors);
  }
  return ends;
}

// The ends of all runs, a search a run.
std::size_t FindEveryRunEnd(const std::vector<uint8_t>& bytes, codec::OtherByteSearch search) {
  std::size_t runs = 0;
  for (std::size_t at = 0; at < bytes.size(); ++runs) {
    at = search(bytes.data(), at, bytes.size(), bytes[at]);
  }
  return runs;
}

void AddEncoderScanCases(const std::vector<uint8_t>& random, std::vector<BenchCase>& cases) {
  const auto size = static_cast<int64_t>(random.size());
  for (const auto& build : test::BuildsThisCpuRuns(codec::kScanRunEndsBuilds)) {
    const codec::RunEndScan scan = build.entry;
    cases.push_back({"run_end_scan_build/" + BuildName(build.name) + "/random_64MiB",
                     [&random, scan] { benchmark::DoNotOptimize(ScanEveryWindow(random, scan)); },
                     size * 2,
                     size,
                     {}});
  }
  static const std::vector<uint8_t> runs = LongRuns();
  const auto runBytes = static_cast<int64_t>(runs.size());
  for (const auto& build : test::BuildsThisCpuRuns(codec::kFindOtherByteBuilds)) {
    const codec::OtherByteSearch search = build.entry;
    cases.push_back({"find_other_byte_build/" + BuildName(build.name) + "/runs_4KiB_16MiB",
                     [search] { benchmark::DoNotOptimize(FindEveryRunEnd(runs, search)); },
                     runBytes * 2,
                     runBytes,
                     {{"runs", static_cast<double>(runs.size() / kRunBytes)}}});
  }
}

}  // namespace

void AddScanCases(const BenchOptions&, std::vector<BenchCase>& cases) {
  static const std::vector<uint8_t> bytes = ScanBuffer();
  const std::string name = "random_64MiB";
  const auto size = static_cast<int64_t>(bytes.size());
  const double prefixes = CountPrefixes(bytes, reference::ReferenceScanFrame);
  cases.push_back({"scan/" + name,
                   [] { benchmark::DoNotOptimize(CountPrefixes(bytes, ScanFrame)); },
                   size,
                   size,
                   {{"prefixes", prefixes}}});
  // Each build of the prefix search that this CPU runs, where ScanFrame takes the last.
  for (const auto& build : test::BuildsThisCpuRuns(bitstream::kFindPrefixBuilds)) {
    const bitstream::PrefixSearch search = build.entry;
    cases.push_back({"scan_build/" + BuildName(build.name) + "/" + name,
                     [search] {
                       const auto scan = [search](const uint8_t* data, int32_t* position,
                                                  int32_t last) {
                         const int64_t found = search(data, *position, last);
                         *position = found >= 0 ? static_cast<int32_t>(found) : last + 1;
                         return found >= 0 ? 1 : 0;
                       };
                       benchmark::DoNotOptimize(CountPrefixes(bytes, scan));
                     },
                     size,
                     size,
                     {}});
  }
  cases.push_back(
      {"scan_reference/" + name,
       [] { benchmark::DoNotOptimize(CountPrefixes(bytes, reference::ReferenceScanFrame)); },
       size,
       size,
       {}});
  cases.push_back({"memchr_absent/" + name,
                   [] {
                     const void* const found = std::memchr(bytes.data(), kAbsentByte, bytes.size());
                     benchmark::DoNotOptimize(found);
                   },
                   size,
                   size,
                   {}});
  AddEncoderScanCases(bytes, cases);
}

}  // namespace xsub::bench
