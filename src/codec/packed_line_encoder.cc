#include "codec/packed_line_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/big_endian.h"
#include "codec/byte_search.h"

namespace xsub::codec {
namespace {

using WideWriter = CodeWriter<Store::kWide>;

// A window holds the 16 pixels of 8 input bytes, pixel i in nibble i (bits 4i to 4i + 3), so
// that the run ends come out lowest first, each cleared with one step.
constexpr uint64_t kWindowPixels = 16;
constexpr std::size_t kWindowBytes = 8;
constexpr uint64_t kEveryNibble = 0x1111111111111111;
constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0F;
constexpr uint64_t kAllBits = ~uint64_t{0};

// A byte holds its first pixel in the high nibble; read little-endian, the bytes are in pixel
// order and only the two nibbles of each are the wrong way round.
uint64_t WindowFromBytes(uint64_t littleEndian) {
  return ((littleEndian >> 4) & kLowNibbles) | ((littleEndian & kLowNibbles) << 4);
}

// The window at input byte `byte`. Near the end of the input the bytes that are not there read
// as 0; they lie beyond every line, so no decision depends on them.
uint64_t LoadWindow(const PackedPixels& pixels, std::size_t byte) {
  if (byte + kWindowBytes <= pixels.byteCount) {
    return WindowFromBytes(LoadLittleEndian64(pixels.bytes + byte));
  }
  uint8_t tail[kWindowBytes] = {};
  std::memcpy(tail, pixels.bytes + byte, pixels.byteCount - byte);
  return WindowFromBytes(LoadLittleEndian64(tail));
}

// Bit 4i set where pixel i differs from pixel i + 1 (pixel 16 being pixel 0 of `next`), and no
// other bit: the OR of a nibble's four bits lands on its lowest.
uint64_t RunEnds(uint64_t window, uint64_t next) {
  const uint64_t differs = window ^ ((window >> 4) | (next << 60));
  const uint64_t halves = differs | (differs >> 2);
  return (halves | (halves >> 1)) & kEveryNibble;
}

// The bits of a counted word by four times its run, the unit in which the coder measures
// runs, so that the word (run << 2) | colour is that number ORed with the colour.
struct WordBitsByRun4 {
  uint8_t bits[4 * kMaxCountedRun + 1];
  constexpr WordBitsByRun4() : bits() {
    for (uint32_t run4 = 0; run4 < sizeof bits; ++run4) {
      bits[run4] = static_cast<uint8_t>(CountedWordBits(run4 / 4));
    }
  }
};
constexpr WordBitsByRun4 kWordBitsByRun4;
constexpr uint64_t kLongestCountedRun4 = 4 * kMaxCountedRun;

// Long runs: pieces of 255 and a line-fill are a few words anyway. Out of line, on a copy of
// the writer, so that the one of the loop stays in registers.
[[gnu::noinline]] void PutLongRun(WideWriter& writer, uint64_t run, uint32_t color, bool endsLine) {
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

// The runs that the flags of one window end. runStart is four times the distance from the
// position behind the window's pixel 0 to the start of the run not yet written, modulo 2^64
// (mostly it lies in an earlier window): a flag at bit t ends a run of (t - runStart) / 4
// pixels.
[[gnu::always_inline]] inline void PutRuns(WideWriter& writer, uint64_t& runStart, uint64_t window,
                                           uint64_t runEnds, bool lastWindow) {
  constexpr uint64_t kRunFromPixel0 = ~uint64_t{3};  // -4
  if (runEnds == kEveryNibble && runStart == kRunFromPixel0) {
    // Sixteen runs of one pixel, as where no two neighbours are equal: each is the nibble 01cc,
    // that is the pixel's own value with 4 ORed in (unmasked, as for any colour).
    const uint64_t pixelOrder = WindowFromBytes(ByteSwap64(window));
    writer.Put64(pixelOrder | 0x4444444444444444);
    runStart = 4 * (kWindowPixels - 1);
    return;
  }
  do {
    const auto flagBit = static_cast<uint64_t>(std::countr_zero(runEnds));
    runEnds &= runEnds - 1;
    const uint64_t run4 = flagBit - runStart;
    runStart = flagBit;
    const auto color = static_cast<uint32_t>(window >> flagBit) & 0x0F;
    if (run4 > kLongestCountedRun4) [[unlikely]] {
      // The last flag of the last window is the line's last pixel.
      WideWriter copy = writer;
      PutLongRun(copy, run4 / 4, color, lastWindow && runEnds == 0);
      writer = copy;
      continue;
    }
    writer.Put(run4 | color, kWordBitsByRun4.bits[run4]);
  } while (runEnds != 0);
}

// Codes the line window by window from windowStart, a byte boundary that the run from
// firstPixel reaches. In each window every pixel that ends its run is flagged (it differs from
// the next pixel, or it is the line's last); each flag ends one code word. A window of one
// colour that goes on into the next starts a search for the end of that run. The pixels come by
// value: the packet's bytes may alias anything a reference reaches, so every store would have
// the loop read them again.
[[gnu::noinline]] uint8_t* CodeLine(const PackedPixels pixels, uint64_t firstPixel,
                                    uint64_t windowStart, uint64_t lineEnd, uint8_t* out) {
  WideWriter writer(out);
  auto byte = static_cast<std::size_t>(windowStart / 2);
  // The window at lastByte or beyond holds the line's last pixel.
  const auto lastByte =
      static_cast<std::size_t>(lineEnd > 2 * kWindowBytes ? (lineEnd - 15) / 2 : 0);
  uint64_t window = LoadWindow(pixels, byte);
  if (windowStart < firstPixel) {
    // The line starts in a low nibble: the high one belongs to the line before. Giving it the
    // colour of the line's first pixel keeps a run from ending there.
    window = (window & ~uint64_t{0x0F}) | ((window >> 4) & 0x0F);
  }
  uint64_t runStart = 4 * (firstPixel - windowStart) - 4;
  uint8_t* lineDone = nullptr;  // set when a search finds the run that ends the line
  // Codes the window at `byte`, whose successor is `next`, and moves to the window after it or,
  // behind a window of one colour, to where the run of that colour ends.
  const auto codeWindow = [&](uint64_t next) {
    const uint64_t runEnds = RunEnds(window, next);
    if (runEnds == 0) {
      const auto color = static_cast<uint32_t>(window >> 60);
      const uint64_t resume =
          ResumeBehindRun(pixels, byte + kWindowBytes, lineEnd, static_cast<uint8_t>(color * 0x11));
      const uint64_t skipped4 = 4 * (resume - 2 * uint64_t{byte});
      if (resume == lineEnd) {
        WideWriter copy = writer;
        PutLongRun(copy, (skipped4 - 4 - runStart) / 4, color, true);
        copy.EndLine();
        lineDone = copy.position();
        return;
      }
      runStart -= skipped4;
      byte = static_cast<std::size_t>(resume / 2);
      window = LoadWindow(pixels, byte);
      return;
    }
    PutRuns(writer, runStart, window, runEnds, false);
    byte += kWindowBytes;
    runStart -= 4 * kWindowPixels;
    window = next;
  };
  // Below loadEnd the next window lies wholly inside the input: no bound to check.
  const std::size_t loadEnd = std::min(
      lastByte, pixels.byteCount >= 2 * kWindowBytes ? pixels.byteCount - 2 * kWindowBytes + 1 : 0);
  while (byte < loadEnd) {
    codeWindow(WindowFromBytes(LoadLittleEndian64(pixels.bytes + byte + kWindowBytes)));
    if (lineDone != nullptr) return lineDone;
  }
  while (byte < lastByte) {
    codeWindow(LoadWindow(pixels, byte + kWindowBytes));
    if (lineDone != nullptr) return lineDone;
  }
  // The last window: the line's last pixel ends a run, whatever follows it.
  const auto lastBit = static_cast<uint32_t>(4 * (lineEnd - 1 - 2 * uint64_t{byte}));
  const uint64_t runEnds =
      (RunEnds(window, 0) | (uint64_t{1} << lastBit)) & (kAllBits >> (60 - lastBit));
  PutRuns(writer, runStart, window, runEnds, true);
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
