#include "codec/encode/packed_line_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/encode/byte_search.h"
#include "codec/encode/run_end_scan.h"
#include "codec/format/big_endian.h"
#include "cpu/cpu_features.h"

namespace xsub::codec {
namespace {

using WideWriter = CodeWriter;

// A window is the 32 pixels of 16 input bytes; its run ends are one bit a pixel, walked lowest
// first, each cleared with one step.
constexpr uint64_t kWindowPixels = kScanPixels;
constexpr std::size_t kWindowBytes = kScanBytes;
constexpr uint64_t kAllBits = ~uint64_t{0};
constexpr uint64_t kHalfWindow = 0xFFFF;

// The window at input byte `byte`. Near the end of the input the bytes that are not there read
// as 0; they lie beyond every line, so no decision depends on them.
uint64_t ScanWindow(const PackedPixels& pixels, std::size_t byte, uint8_t* colors) {
  if (byte + kScanReach <= pixels.byteCount) return ScanRunEnds(pixels.bytes + byte, colors);
  uint8_t tail[kScanReach] = {};
  std::memcpy(tail, pixels.bytes + byte, pixels.byteCount - byte);
  return ScanRunEnds(tail, colors);
}

// Long runs: pieces of 255 and a line-fill are a few words anyway. Out of line, on a copy of
// the writer, so that the one of the loop stays in registers.
XSUB_NOINLINE void PutLongRun(WideWriter& writer, uint64_t run, uint32_t color, bool endsLine) {
  PutRun(writer, run, color, endsLine);
}

// A run of the colour of colorByte fills the whole byte before `from`. Returns where coding goes
// on: lineEnd when the run reaches it, else the start of the last whole byte of the colour, so
// that the window placed there sees where the run ends.
uint64_t ResumeBehindRun(const PackedPixels& pixels, std::size_t from, uint64_t lineEnd,
                         uint8_t colorByte) {
  // Bytes before wholeEnd hold two pixels of this line each.
  const auto wholeEnd = static_cast<std::size_t>(lineEnd / 2);
  const std::size_t other = FindOtherByte(pixels.bytes, from, wholeEnd, colorByte);
  if (other == wholeEnd && 2 * uint64_t{wholeEnd} == lineEnd) return lineEnd;
  return 2 * (uint64_t{other} - 1);
}

// The runs that the flags of one window end. pixelBeforeRun is the pixel before the run not yet
// written, counted from the window's pixel 0, modulo 2^64 (mostly that run starts in an earlier
// window, and -1 is the window's pixel 0 starting one): a flag at bit t ends a run of
// t - pixelBeforeRun pixels. bytes: the window's input, read only where all 16 pixels of a half
// are flagged and so lie on the line.
XSUB_ALWAYS_INLINE void PutRuns(WideWriter& writer, uint64_t& pixelBeforeRun, const uint8_t* bytes,
                                const uint8_t* colors, uint64_t runEnds, bool lastWindow) {
  constexpr uint64_t kRunFromPixel0 = kAllBits;  // -1
  constexpr uint64_t kSingles = 0x4444444444444444;
  if (pixelBeforeRun == kRunFromPixel0 && (runEnds & kHalfWindow) == kHalfWindow) {
    // Sixteen runs of one pixel, as where no two neighbours are equal: each is the nibble 01cc,
    // that is the pixel's own value with 4 ORed in (unmasked, as for any colour), and the input
    // bytes hold the pixels in that order already.
    writer.Put64(LoadBigEndian64(bytes) | kSingles);
    pixelBeforeRun = kWindowPixels / 2 - 1;
    runEnds &= ~kHalfWindow;
    if (runEnds >> 16 == kHalfWindow) {
      writer.Put64(LoadBigEndian64(bytes + 8) | kSingles);
      pixelBeforeRun = kWindowPixels - 1;
      return;
    }
  }
  while (runEnds != 0) {
    const auto flagBit = static_cast<uint64_t>(std::countr_zero(runEnds));
    runEnds &= runEnds - 1;
    const uint64_t run = flagBit - pixelBeforeRun;
    pixelBeforeRun = flagBit;
    const uint32_t color = colors[flagBit];
    if (run > kMaxCountedRun) [[unlikely]] {
      // The last flag of the last window is the line's last pixel.
      WideWriter copy = writer;
      PutLongRun(copy, run, color, lastWindow && runEnds == 0);
      writer = copy;
      continue;
    }
    writer.Put((run << 2) | color, kCountedWordBits.bits[run]);
  }
}

// Codes the line window by window from windowStart, a byte boundary that the run from
// firstPixel reaches. In each window every pixel that ends its run is flagged (it differs from
// the next pixel, or it is the line's last); each flag ends one code word. A window of one
// colour that goes on into the next starts a search for the end of that run. The pixels come by
// value: the packet's bytes may alias anything a reference reaches, so every store would have
// the loop read them again.
XSUB_NOINLINE uint8_t* CodeLine(const PackedPixels pixels, uint64_t firstPixel,
                                uint64_t windowStart, uint64_t lineEnd, uint8_t* out) {
  WideWriter writer(out);
  auto byte = static_cast<std::size_t>(windowStart / 2);
  // The window at lastByte or beyond holds the line's last pixel.
  const auto lastByte =
      static_cast<std::size_t>(lineEnd > kWindowPixels ? (lineEnd - kWindowPixels + 1) / 2 : 0);
  alignas(16) uint8_t colors[kWindowPixels];
  // When the line starts in a low nibble, the high one belongs to the line before: a run must
  // not end there.
  uint64_t firstWindowEnds = windowStart < firstPixel ? ~uint64_t{1} : kAllBits;
  uint64_t pixelBeforeRun = firstPixel - windowStart - 1;
  uint8_t* lineDone = nullptr;  // set when a search finds the run that ends the line
  // Codes the window at `byte` and moves to the window after it or, behind a window of one
  // colour that goes on, to where the run of that colour ends.
  const auto codeWindow = [&](uint64_t runEnds) {
    if (runEnds == 0) {
      const uint32_t color = colors[kWindowPixels - 1];
      const uint64_t resume =
          ResumeBehindRun(pixels, byte + kWindowBytes, lineEnd, static_cast<uint8_t>(color * 0x11));
      const uint64_t skipped = resume - 2 * uint64_t{byte};
      if (resume == lineEnd) {
        WideWriter copy = writer;
        PutLongRun(copy, skipped - 1 - pixelBeforeRun, color, true);
        copy.EndLine();
        lineDone = copy.position();
        return;
      }
      pixelBeforeRun -= skipped;
      byte = static_cast<std::size_t>(resume / 2);
      return;
    }
    PutRuns(writer, pixelBeforeRun, pixels.bytes + byte, colors, runEnds, false);
    byte += kWindowBytes;
    pixelBeforeRun -= kWindowPixels;
  };
  if (byte < lastByte) {
    codeWindow(ScanWindow(pixels, byte, colors) & firstWindowEnds);
    if (lineDone != nullptr) return lineDone;
    firstWindowEnds = kAllBits;
  }
  // Below loadEnd the window's bytes lie wholly inside the input: no bound to check.
  const std::size_t loadEnd =
      std::min(lastByte, pixels.byteCount >= kScanReach ? pixels.byteCount - kScanReach + 1 : 0);
  while (byte < loadEnd) {
    codeWindow(ScanRunEnds(pixels.bytes + byte, colors));
    if (lineDone != nullptr) return lineDone;
  }
  while (byte < lastByte) {
    codeWindow(ScanWindow(pixels, byte, colors));
    if (lineDone != nullptr) return lineDone;
  }
  // The last window: the line's last pixel ends a run, whatever follows it.
  const auto lastBit = static_cast<uint32_t>(lineEnd - 1 - 2 * uint64_t{byte});
  const uint64_t runEnds =
      ((ScanWindow(pixels, byte, colors) & firstWindowEnds) | (uint64_t{1} << lastBit)) &
      (kAllBits >> (63 - lastBit));
  PutRuns(writer, pixelBeforeRun, pixels.bytes + byte, colors, runEnds, true);
  writer.EndLine();
  return writer.position();
}

// Most lines open with a run that is longer than a window (the margin), and many are one run
// (the background above and below the text): the vector search finds its end before any
// window is looked at. Returns where the window loop starts, or lineEnd for a line of one
// colour.
uint64_t SkipOpeningRun(const PackedPixels& pixels, uint64_t firstPixel, uint64_t lineEnd) {
  const uint64_t lineStart = firstPixel & ~uint64_t{1};
  const auto first = static_cast<std::size_t>((firstPixel + 1) / 2);  // the first whole byte
  if (2 * uint64_t{first} + 2 * kWindowPixels > lineEnd) return lineStart;
  const uint8_t colorByte = pixels.bytes[first];
  const uint8_t color = colorByte & 0x0F;
  if (colorByte >> 4 != color) return lineStart;
  if (firstPixel % 2 != 0 && (pixels.bytes[first - 1] & 0x0F) != color) return lineStart;
  return ResumeBehindRun(pixels, first + 1, lineEnd, colorByte);
}

}  // namespace

std::size_t EncodePackedLine(const PackedPixels& pixels, uint64_t firstPixel, uint32_t width,
                             uint8_t* out) noexcept {
  if (width == 0) return 0;
  const uint64_t lineEnd = firstPixel + width;
  const uint64_t windowStart = SkipOpeningRun(pixels, firstPixel, lineEnd);
  if (windowStart == lineEnd) {
    WideWriter writer(out);
    PutRun(writer, width, pixels.bytes[firstPixel / 2] & 0x0Fu, true);
    writer.EndLine();
    return static_cast<std::size_t>(writer.position() - out);
  }
  return static_cast<std::size_t>(CodeLine(pixels, firstPixel, windowStart, lineEnd, out) - out);
}

}  // namespace xsub::codec
