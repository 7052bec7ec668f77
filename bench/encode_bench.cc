// Encoding: the library, the plain reference, and one memchr pass over the packed input (the
// speed of reading it once, which no encoder can beat).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_cases.h"
#include "reference/reference_encoder.h"
#include "support/counting_heap.h"
#include "xsub.h"

namespace xsub::bench {
namespace {

const uint8_t kColors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

std::size_t InputBytes(const Bitmap& bitmap) {
  return static_cast<std::size_t>(bitmap.PixelCount() / 2);
}

// A byte value the input does not hold, so that memchr reads all of it.
int AbsentByte(const std::vector<uint8_t>& bytes) {
  bool seen[256] = {};
  for (const uint8_t byte : bytes) seen[byte] = true;
  for (int value = 255; value >= 0; --value) {
    if (!seen[value]) return value;
  }
  return 0;  // every value present: memchr stops early, and the baseline says so by its speed
}

void EncodeOnce(const Bitmap& bitmap, int32_t* size) {
  uint8_t* const packet =
      xsub_encode2(bitmap.packed.data(), 0, 0, bitmap.width, bitmap.height, kColors, 0, 1000, size);
  benchmark::DoNotOptimize(packet);
  freemem(packet);
}

}  // namespace

void AddEncodeCases(const BenchOptions& options, std::vector<BenchCase>& cases) {
  for (const Bitmap& bitmap : BenchBitmaps(options)) {
    const int64_t pixels = bitmap.PixelCount();
    const auto bytes = static_cast<int64_t>(InputBytes(bitmap));

    int32_t packetSize = 0;
    const test::HeapPeak peak =
        test::CountingHeap::MeasurePeak([&] { EncodeOnce(bitmap, &packetSize); });
    cases.push_back({"encode/" + bitmap.name,
                     [&bitmap] {
                       int32_t size;
                       EncodeOnce(bitmap, &size);
                     },
                     pixels,
                     bytes,
                     {{"packet_bytes", packetSize},
                      {"peak_heap", static_cast<double>(peak.inPlace)},
                      {"peak_heap_copying", static_cast<double>(peak.copying)}}});

    cases.push_back({"encode_reference/" + bitmap.name,
                     [&bitmap] {
                       auto packet =
                           reference::ReferenceEncode(bitmap.packed.data(), 0, 0, bitmap.width,
                                                      bitmap.height, kColors, 0, 1000);
                       benchmark::DoNotOptimize(packet);
                     },
                     pixels,
                     bytes,
                     {}});

    const int absent = AbsentByte(bitmap.packed);
    cases.push_back({"read_once/" + bitmap.name,
                     [&bitmap, absent] {
                       const void* const found =
                           std::memchr(bitmap.packed.data(), absent, InputBytes(bitmap));
                       benchmark::DoNotOptimize(found);
                     },
                     pixels,
                     bytes,
                     {}});
  }
}

}  // namespace xsub::bench
