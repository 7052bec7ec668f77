#include "codec/packed_line_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/big_endian.h"
#include "codec/byte_search.h"

namespace xsub::codec {
namespace {

using WideWriter = CodeWriter<Store::kWide>;

// A window holds the 16 pixels of 8 input bytes, pixel 0 in the top nibble.
constexpr uint32_t kWindowPixels = 16;
constexpr uint64_t kEveryNibble = 0x1111111111111111;
constexpr uint64_t kAllBits = ~uint64_t{0};

// The window at input byte `byte`. Near the end of the input the bytes that are not there read
// as 0; they lie beyond every line, so no decision depends on them.
uint64_t LoadWindow(const PackedPixels& pixels, std::size_t byte) {
  if (byte + 8 <= pixels.byteCount) return LoadBigEndian64(pixels.bytes + byte);
  uint8_t tail[8] = {};
  std::memcpy(tail, pixels.bytes + byte, pixels.byteCount - byte);
  return LoadBigEndian64(tail);
}

constexpr uint64_t kLow3 = 0x7777777777777777;  // all but the top bit of every nibble

// The top bit of each nibble set where that nibble of x is not 0, and no other bit. No carry
// crosses a nibble, so every nibble is judged on its own.
uint64_t NonZeroNibbles(uint64_t x) { return (((x & kLow3) + kLow3) | x) & ~kLow3; }

uint32_t NibbleAt(uint64_t window, uint32_t index) {
  return static_cast<uint32_t>(window >> (60 - 4 * index)) & 0x0F;
}

// The window's nibbles after `index`; index 15 leaves none.
uint64_t NibblesAfter(uint64_t x, uint32_t index) { return (kAllBits >> (4 * index)) >> 4 & x; }

// Sixteen runs of one pixel: a run of one pixel of colour c is the nibble 01cc, that is c | 4
// with c unmasked, so they are the pixels' own nibbles with 4 ORed into each.
uint64_t SixteenSingleRuns(uint64_t window) { return window | 0x4444444444444444; }

// Where the run of `color` that fills a window ends: the search goes on a vector at a time
// over the whole bytes of that colour behind the window, reading nothing beyond the line.
// Returns lineEnd when the run reaches it, else the first pixel of the last whole byte of the
// colour, so that the window placed there sees where the run ends.
uint64_t SkipWholeBytes(const PackedPixels& pixels, uint64_t windowStart, uint64_t lineEnd,
                        uint32_t color) {
  const auto fromByte = static_cast<std::size_t>(windowStart / 2 + 8);
  const auto endByte = static_cast<std::size_t>((lineEnd + 1) / 2);
  if (fromByte >= endByte) return lineEnd;
  const std::size_t other =
      FindOtherByte(pixels.bytes, fromByte, endByte, static_cast<uint8_t>(color * 0x11));
  return other == endByte ? lineEnd : 2 * (uint64_t{other} - 1);
}

// Codes the line window by window. In each window every pixel that ends its run is flagged
// (it differs from the next pixel, or it is the line's last); each flag ends one code word,
// and a window of sixteen flags, sixteen runs of one pixel, goes out in one put.
class LineCoder {
 public:
  LineCoder(const PackedPixels& pixels, uint64_t firstPixel, uint32_t width, uint8_t* out)
      : pixels_(pixels), writer_(out), lineEnd_(firstPixel + width), runStart_(firstPixel) {}

  void Run() {
    uint64_t windowStart = runStart_ & ~uint64_t{1};
    // A line that starts in a low nibble: the high one belongs to the line before.
    uint64_t live = kAllBits >> (4 * (runStart_ - windowStart));
    uint64_t window = LoadWindow(pixels_, static_cast<std::size_t>(windowStart / 2));
    for (;;) {
      const uint32_t color = NibbleAt(window, 0);
      if (window == color * kEveryNibble) {
        // Long runs: a window of one colour carries the run in progress (had the pixel before
        // it another colour, that run would have ended there), most likely well beyond it.
        const uint64_t other = SkipWholeBytes(pixels_, windowStart, lineEnd_, color);
        if (other == lineEnd_) {
          PutRun(writer_, lineEnd_ - runStart_, color, true);
          break;
        }
        windowStart = other;
        live = kAllBits;
        window = LoadWindow(pixels_, static_cast<std::size_t>(windowStart / 2));
      }
      const bool lastWindow = lineEnd_ <= windowStart + kWindowPixels;
      const uint64_t next =
          lastWindow ? 0 : LoadWindow(pixels_, static_cast<std::size_t>(windowStart / 2 + 8));
      uint64_t runEnds = NonZeroNibbles(window ^ ((window << 4) | (next >> 60))) & live;
      live = kAllBits;
      if (lastWindow) {
        const auto lastPixel = static_cast<uint32_t>(lineEnd_ - 1 - windowStart);
        runEnds =
            (runEnds | (uint64_t{8} << (60 - 4 * lastPixel))) & ~NibblesAfter(kAllBits, lastPixel);
      }
      PutRuns(window, windowStart, runEnds);
      if (lastWindow) break;
      windowStart += kWindowPixels;
      window = next;
    }
    writer_.EndLine();
  }

  uint8_t* position() const { return writer_.position(); }

 private:
  void PutRuns(uint64_t window, uint64_t windowStart, uint64_t runEnds) {
    constexpr uint64_t kEveryFlag = ~kLow3;
    if (runEnds == kEveryFlag && runStart_ == windowStart) {
      // Sixteen runs of one pixel, as where no two neighbours are equal.
      writer_.Put64(SixteenSingleRuns(window));
      runStart_ = windowStart + kWindowPixels;
      return;
    }
    // Locals for the loop: the stores into the packet may alias the members.
    WideWriter writer = writer_;
    uint64_t runStart = runStart_;
    while (runEnds != 0) {
      const uint32_t last = static_cast<uint32_t>(std::countl_zero(runEnds)) / 4;
      const uint64_t runEnd = windowStart + last + 1;
      const uint64_t run = runEnd - runStart;
      const uint32_t color = NibbleAt(window, last);
      if (run > static_cast<uint64_t>(kMaxCountedRun)) [[unlikely]] {
        PutRun(writer, run, color, runEnd == lineEnd_);  // rare, and a few words anyway
      } else {
        writer.Put(CountedWord(static_cast<uint32_t>(run), color));
      }
      runStart = runEnd;
      // On to the pixel behind the run, which is on top again.
      windowStart = runEnd;
      window = window << (4 * last) << 4;
      runEnds = runEnds << (4 * last) << 4;
    }
    writer_ = writer;
    runStart_ = runStart;
  }

  const PackedPixels& pixels_;
  WideWriter writer_;
  const uint64_t lineEnd_;
  uint64_t runStart_;  // the first pixel of the run not yet written
};

}  // namespace

std::size_t EncodePackedLine(const PackedPixels& pixels, uint64_t firstPixel, uint32_t width,
                             uint8_t* out) noexcept {
  if (width == 0) return 0;
  LineCoder coder(pixels, firstPixel, width, out);
  coder.Run();
  return static_cast<std::size_t>(coder.position() - out);
}

}  // namespace xsub::codec
