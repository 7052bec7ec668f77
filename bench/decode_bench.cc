// Decoding: the library, the plain reference, and memset of the output bitmap (the speed of
// writing it once, which no decoder can beat).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench_cases.h"
#include "codec/decode/field_decoder.h"
#include "reference/reference_decoder.h"
#include "support/builds.h"
#include "support/test_util.h"
#include "xsub.h"

namespace xsub::bench {
namespace {

// A packet of the bitmap and a target of the bitmap's size to draw it into, all indices shown.
struct DecodeInput {
  test::PacketPtr packet;
  int32_t packetSize = 0;
  std::vector<uint8_t> target;
  SubBitmapInfo info{};
};

std::unique_ptr<DecodeInput> MakeInput(const Bitmap& bitmap) {
  auto input = std::make_unique<DecodeInput>();
  const uint8_t colors[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  input->packet.reset(xsub_encode2(bitmap.packed.data(), 0, 0, bitmap.width, bitmap.height, colors,
                                   0, 1000, &input->packetSize));
  if (input->packet == nullptr) return nullptr;
  const int32_t bitmapWidth = bitmap.width + bitmap.width % 2;
  input->target.assign(static_cast<std::size_t>(int64_t{bitmapWidth} * bitmap.height / 2), 0);
  SubBitmapInfo& info = input->info;
  info.rleData = input->packet.get() + 53;
  info.topFieldStart = 0;
  info.bottomFieldStart = static_cast<int32_t>(test::ReadLe16(input->packet.get() + 39));
  info.dataEnd = input->packetSize - 53;
  std::memset(info.colorShown, 1, sizeof info.colorShown);
  info.width = bitmap.width;
  info.height = bitmap.height;
  info.bitmap = input->target.data();
  info.bitmapWidth = bitmapWidth;
  info.bitmapHeight = bitmap.height;
  return input;
}

}  // namespace

void AddDecodeCases(const BenchOptions& options, std::vector<BenchCase>& cases) {
  static std::vector<std::unique_ptr<DecodeInput>> inputs;
  for (const Bitmap& bitmap : BenchBitmaps(options)) {
    std::unique_ptr<DecodeInput> made = MakeInput(bitmap);
    if (made == nullptr) continue;
    DecodeInput* const input = made.get();
    inputs.push_back(std::move(made));
    const int64_t pixels = bitmap.PixelCount();
    const auto bytes = static_cast<int64_t>(input->target.size());
    // One drawing of the packet into the target, by the decoder given.
    const auto drawWith = [input](auto decode) {
      return [input, decode] {
        SubBitmapInfo info = input->info;
        decode(&info);
        benchmark::DoNotOptimize(input->target.data());
        benchmark::ClobberMemory();
      };
    };
    cases.push_back({"decode/" + bitmap.name,
                     drawWith([](SubBitmapInfo* info) { GetSubBitmap(info); }),
                     pixels,
                     bytes,
                     {{"packet_bytes", input->packetSize}}});
    // Each build of the decoder's unchecked loop that this CPU runs, the one GetSubBitmap takes
    // among them.
    for (const auto& build : test::BuildsThisCpuRuns(codec::kDecoderLoopBuilds)) {
      const codec::DecoderLoop loop = build.entry;
      cases.push_back({"decode_build/" + BuildName(build.name) + "/" + bitmap.name,
                       [input, loop] {
                         SubBitmapInfo info = input->info;
                         codec::DecodeSubBitmapWith(loop, &info);
                         benchmark::DoNotOptimize(input->target.data());
                         benchmark::ClobberMemory();
                       },
                       pixels,
                       bytes,
                       {}});
    }
    cases.push_back({"decode_reference/" + bitmap.name,
                     drawWith([](SubBitmapInfo* info) { reference::ReferenceDecode(info); }),
                     pixels,
                     bytes,
                     {}});
    cases.push_back({"memset/" + bitmap.name,
                     [input] {
                       std::memset(input->target.data(), 0x11, input->target.size());
                       benchmark::DoNotOptimize(input->target.data());
                       benchmark::ClobberMemory();
                     },
                     pixels,
                     bytes,
                     {}});
  }
}

}  // namespace xsub::bench
