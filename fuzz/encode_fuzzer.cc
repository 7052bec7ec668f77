// The encoder against the plain reference, byte for byte, on any pixels (values 4 to 15 too) and
// any geometry: negative, zero, past 16 bits, odd, and large enough to reach the top field's
// 65,536-byte limit. Both entry points; the pixels, the colours and the size place are exact-size
// blocks, so that a read past (width * height) / 2 bytes is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "codec/encode/byte_search.h"
#include "codec/encode/run_end_scan.h"
#include "frame/heap.h"
#include "fuzz_support.h"
#include "reference/reference_encoder.h"
#include "support/builds.h"
#include "xsub.h"

namespace xsub::fuzz {
namespace {

// Half a million pixels: enough for a top field past its 65,535-byte limit, and still a run of
// a fraction of a second with the library's comparisons traced.
constexpr int64_t kMaxInputBytes = int64_t{1} << 18;

struct Geometry {
  int32_t width;
  int32_t height;
};

// Most inputs take the small form, which reaches every code word and line shape quickly; the
// others cost more a run and are picked one time in sixteen each.
Geometry TakeGeometry(InputReader& input, uint8_t form) {
  switch (form) {
    case 13:  // up to 65,535 wide: the 255 split, line-fill, the top field's limit
      return {input.Take<uint16_t>(), input.Take<uint8_t>() & 7};
    case 14:  // negative and huge values, as a host might pass them by mistake
      return {input.Take<int32_t>(), input.Take<int32_t>()};
    case 15: {  // the header and the fields keep the low 16 bits of the width
      const int32_t wraps = 1 + (input.Take<uint8_t>() & 1);
      return {wraps * 65536 + input.Take<uint8_t>(), input.Take<uint8_t>() & 3};
    }
    default:  // up to 255 x 31
      return {input.Take<uint8_t>(), input.Take<uint8_t>() & 31};
  }
}

// Each way the encoder's run search is built, whichever one this CPU would pick, from a few
// starting points to the end of the pixels' exact-size block, against a plain loop.
void CheckRunSearches(const ExactBlock& bytes) {
  const std::size_t size = bytes.size();
  for (const std::size_t from : {std::size_t{0}, size / 3, size - size / 7}) {
    if (from >= size) continue;
    const uint8_t value = bytes.data()[from];
    std::size_t expected = from;
    while (expected < size && bytes.data()[expected] == value) ++expected;
    for (const auto& search : test::BuildsThisCpuRuns(codec::kFindOtherByteBuilds)) {
      const std::size_t found = search.entry(bytes.data(), from, size, value);
      XSUB_FUZZ_CHECK(found == expected, "%s run search from %zu of %zu: %zu, expected %zu",
                      search.name, from, size, found, expected);
    }
  }
}

// Every build of the scan of run ends in 32 pixels against the plain one, at a few places in the
// pixels' exact-size block (each reads 17 bytes).
void CheckRunEndScans(const ExactBlock& bytes) {
  const std::size_t size = bytes.size();
  if (size < codec::kScanReach) return;
  for (const std::size_t at : {std::size_t{0}, size / 2, size - codec::kScanReach}) {
    if (at + codec::kScanReach > size) continue;
    uint8_t plainColors[codec::kScanPixels];
    const uint32_t plain = codec::ScanRunEndsPortable(bytes.data() + at, plainColors);
    for (const auto& scan : codec::kScanRunEndsBuilds) {
      alignas(16) uint8_t colors[codec::kScanPixels];
      const uint32_t ends = scan.entry(bytes.data() + at, colors);
      XSUB_FUZZ_CHECK(plain == ends, "%s run ends at %zu of %zu: %08x, expected %08x", scan.name,
                      at, size, ends, plain);
      XSUB_FUZZ_CHECK(std::memcmp(plainColors, colors, sizeof plainColors) == 0,
                      "%s scan colours at %zu of %zu differ", scan.name, at, size);
    }
  }
}

void CheckOneCall(InputReader& input) {
  const uint8_t selector = input.Take<uint8_t>();
  const bool oneColor = (selector & 1) != 0;
  const Geometry geometry = TakeGeometry(input, static_cast<uint8_t>((selector >> 1) & 15));
  const bool onlyIndices0To3 = (selector & 32) != 0;
  const int32_t left = input.Take<int32_t>();
  const int32_t top = input.Take<int32_t>();
  const uint32_t startMs = input.Take<uint32_t>();
  const uint32_t endMs = input.Take<uint32_t>();
  ExactBlock colors(9);
  input.TakeBytes(colors.data(), oneColor ? 3 : 9);
  if (oneColor) {
    const uint8_t fixedEntries[6] = {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};
    std::memcpy(colors.data() + 3, fixedEntries, sizeof fixedEntries);
  }

  const bool negative = geometry.width < 0 || geometry.height < 0;
  const int64_t inputBytes = negative ? 0 : int64_t{geometry.width} * int64_t{geometry.height} / 2;
  if (inputBytes > kMaxInputBytes) return;
  ExactBlock pixels = Repeat(input.rest(), input.restSize(), static_cast<std::size_t>(inputBytes));
  if (onlyIndices0To3) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels.data()[i] &= 0x33;
  }

  const std::optional<std::vector<uint8_t>> expected = reference::ReferenceEncode(
      pixels.data(), left, top, geometry.width, geometry.height, colors.data(), startMs, endMs);

  const std::size_t liveBefore = frame::HeapLiveBlockCount();
  const std::unique_ptr<int32_t> packetSize(new int32_t(0x7EEEEEEE));
  uint8_t* const packet =
      oneColor
          ? xsub_encode(pixels.data(), left, top, geometry.width, geometry.height, colors.data()[0],
                        colors.data()[1], colors.data()[2], startMs, endMs, packetSize.get())
          : xsub_encode2(pixels.data(), left, top, geometry.width, geometry.height, colors.data(),
                         startMs, endMs, packetSize.get());

  if (!expected.has_value()) {
    XSUB_FUZZ_CHECK(packet == nullptr, "%d x %d: expected no packet", geometry.width,
                    geometry.height);
    XSUB_FUZZ_CHECK(*packetSize == 0, "%d x %d: packetSize %d, not 0", geometry.width,
                    geometry.height, *packetSize);
  } else {
    XSUB_FUZZ_CHECK(packet != nullptr, "%d x %d: no packet", geometry.width, geometry.height);
    XSUB_FUZZ_CHECK(*packetSize >= 0 && static_cast<std::size_t>(*packetSize) == expected->size(),
                    "%d x %d: packetSize %d, expected %zu", geometry.width, geometry.height,
                    *packetSize, expected->size());
    XSUB_FUZZ_CHECK(HasExactSize(packet, expected->size()),
                    "%d x %d: the packet's block is not exactly %zu bytes", geometry.width,
                    geometry.height, expected->size());
    for (std::size_t i = 0; i < expected->size(); ++i) {
      XSUB_FUZZ_CHECK(packet[i] == (*expected)[i], "%d x %d: byte %zu is %02X, expected %02X",
                      geometry.width, geometry.height, i, packet[i], (*expected)[i]);
    }
  }
  XSUB_FUZZ_CHECK(frame::HeapLiveBlockCount() == liveBefore + (packet != nullptr ? 1 : 0),
                  "%d x %d: the call left scratch blocks in the heap", geometry.width,
                  geometry.height);
  freemem(packet);
  XSUB_FUZZ_CHECK(frame::HeapLiveBlockCount() == liveBefore, "freemem did not release the packet");
  CheckRunSearches(pixels);
  CheckRunEndScans(pixels);
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  xsub::fuzz::InputReader input(data, size);
  xsub::fuzz::CheckOneCall(input);
  return 0;
}
