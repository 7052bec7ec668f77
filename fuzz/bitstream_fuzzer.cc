// BitCopy against reading the same bits one at a time, BitsUsed against counting shifts, and
// ScanFrame against a byte-by-byte search. Every call gets a buffer that ends exactly where the
// caller's guarantee ends (the 4-byte group of the field's last bit; byte last + 3), so that any
// read beyond it is caught, and the buffer's start moves with it, so that data is often not
// aligned.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitstream/start_code.h"
#include "fuzz_support.h"
#include "reference/reference_bitstream.h"
#include "support/builds.h"
#include "xsub.h"

namespace xsub::fuzz {
namespace {

constexpr int kBitCopyCalls = 12;

// The bytes a host must own for a field of bitCount bits at bitPos: up to the end of the group
// that holds the field's last bit.
int64_t GuaranteedBytes(int64_t bitPos, int64_t bitCount) {
  return 4 * ((bitPos + bitCount + 31) / 32);
}

// The last `size` bytes of the block: a pointer whose guaranteed bytes end where the block ends.
const uint8_t* EndingAt(const ExactBlock& block, int64_t size) {
  return block.data() + (static_cast<int64_t>(block.size()) - size);
}

void CheckBitCopy(const ExactBlock& stream, int32_t bitPos,
                  const int32_t (&counts)[kBitCopyCalls]) {
  for (const int32_t bitCount : counts) {
    if (bitCount < 1 || bitCount > 32) {
      // Outside the contract only the decided part holds: a count of 0 gives 0 and leaves the
      // position; other counts must merely not misbehave, which the sanitizers watch. Neither
      // needs more than the groups that a field at this position could touch.
      const int64_t groups = 4 * (int64_t{bitPos} / 32) + 8;
      if (groups > static_cast<int64_t>(stream.size())) return;
      int32_t position = bitPos;
      const uint32_t value = BitCopy(EndingAt(stream, groups), &position, bitCount);
      if (bitCount == 0) {
        XSUB_FUZZ_CHECK(value == 0 && position == bitPos, "0 bits at %d gave %08X, position %d",
                        bitPos, value, position);
      }
      continue;
    }
    const int64_t needed = GuaranteedBytes(bitPos, bitCount);
    if (needed > static_cast<int64_t>(stream.size())) return;
    const uint8_t* const data = EndingAt(stream, needed);
    int32_t position = bitPos;
    int32_t expectedPosition = bitPos;
    const uint32_t value = BitCopy(data, &position, bitCount);
    const uint32_t expected = reference::ReferenceBitCopy(data, &expectedPosition, bitCount);
    XSUB_FUZZ_CHECK(value == expected && position == expectedPosition,
                    "%d bits at %d: %08X and position %d, expected %08X and %d", bitCount, bitPos,
                    value, position, expected, expectedPosition);
    bitPos = position;
  }
}

void CheckScanFrame(const ExactBlock& stream, int32_t pos, int32_t last) {
  // Nothing may be read when the search starts beyond last, so nothing is owned.
  const int64_t needed = pos > last ? 0 : int64_t{last} + 4;
  if (needed > static_cast<int64_t>(stream.size())) return;
  const ExactBlock nothing(0);
  const uint8_t* const data = needed == 0 ? nothing.data() : EndingAt(stream, needed);
  int32_t position = pos;
  int32_t expectedPosition = pos;
  const int32_t found = ScanFrame(data, &position, last);
  const int32_t expected = reference::ReferenceScanFrame(data, &expectedPosition, last);
  XSUB_FUZZ_CHECK(found == expected && position == expectedPosition,
                  "from %d to %d: %d at %d, expected %d at %d", pos, last, found, position,
                  expected, expectedPosition);
  if (pos > last) return;

  // Each way the search is built, whichever one this CPU would pick, on exactly the bytes it
  // may read: up to last + 2.
  const uint8_t* const searched = EndingAt(stream, int64_t{last} + 3);
  int32_t referencePosition = pos;
  const int64_t expectedFind =
      reference::ReferenceScanFrame(searched, &referencePosition, last) == 1 ? referencePosition
                                                                             : -1;
  for (const auto& search : test::BuildsThisCpuRuns(bitstream::kFindPrefixBuilds)) {
    const int64_t find = search.entry(searched, pos, last);
    XSUB_FUZZ_CHECK(find == expectedFind, "%s search from %d to %d: %lld, expected %lld",
                    search.name, pos, last, static_cast<long long>(find),
                    static_cast<long long>(expectedFind));
  }
}

// The way a host walks a stream: from each find on to the next, to the end of the buffer.
void CheckEveryFind(const ExactBlock& stream) {
  if (stream.size() < 4) return;
  const int32_t last = static_cast<int32_t>(stream.size()) - 4;
  std::vector<int32_t> finds, expectedFinds;
  for (int32_t pos = 0; ScanFrame(stream.data(), &pos, last) == 1; ++pos) finds.push_back(pos);
  for (int32_t pos = 0; reference::ReferenceScanFrame(stream.data(), &pos, last) == 1; ++pos) {
    expectedFinds.push_back(pos);
  }
  XSUB_FUZZ_CHECK(finds == expectedFinds, "%zu finds, expected %zu", finds.size(),
                  expectedFinds.size());
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub::fuzz;
  InputReader input(data, size);
  const uint8_t flags = input.TakeFromBack<uint8_t>();
  const int32_t bitPos = input.TakeFromBack<uint16_t>();
  int32_t counts[kBitCopyCalls];
  // -1 to 33: every valid count and one beyond each end.
  for (int32_t& count : counts) count = input.TakeFromBack<uint8_t>() % 35 - 1;
  const uint16_t scanPos = input.TakeFromBack<uint16_t>();
  const uint16_t scanLast = input.TakeFromBack<uint16_t>();
  const uint32_t value = input.TakeFromBack<uint32_t>();

  ExactBlock stream(input.rest(), input.restSize());
  // Most random bytes hold no start code; this alphabet makes prefixes, near misses and runs
  // of zeros common.
  if ((flags & 1) != 0) {
    constexpr uint8_t kDense[4] = {0x00, 0x00, 0x01, 0xB6};
    for (std::size_t i = 0; i < stream.size(); ++i) stream.data()[i] = kDense[stream.data()[i] & 3];
  }

  CheckBitCopy(stream, bitPos % static_cast<int32_t>(8 * stream.size() + 1), counts);

  const int32_t bitsUsed = BitsUsed(value);
  const int32_t expectedBitsUsed = xsub::reference::ReferenceBitsUsed(value);
  XSUB_FUZZ_CHECK(bitsUsed == expectedBitsUsed, "BitsUsed(%08X) = %d, expected %d", value, bitsUsed,
                  expectedBitsUsed);
  const uint32_t topOnly = value | 0x80000000u;
  XSUB_FUZZ_CHECK(BitsUsed(topOnly) == 32, "BitsUsed(%08X) = %d", topOnly, BitsUsed(topOnly));

  // last from -4 to size - 4, the start from 0 to size: before, at and beyond last.
  const auto span = static_cast<int32_t>(stream.size() + 1);
  CheckScanFrame(stream, scanPos % span, scanLast % span - 4);
  CheckEveryFind(stream);
  return 0;
}
