#include "codec/decode/certain_runs.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "codec/decode/bit_window.h"
#include "codec/format/big_endian.h"

namespace xsub::codec {
namespace {

constexpr uint64_t kFirstEight = 0xFFFFFFFF00000000;

// Where byte 0 of a word stored from a native 64-bit value sits in it.
constexpr uint32_t kFirstByteShift = std::endian::native == std::endian::little ? 0 : 56;
// By the parity of a line's pixel count: the high nibble of byte 0 that the pixel before owns.
constexpr uint64_t kOddHigh[2] = {0, uint64_t{0xF0} << kFirstByteShift};

// Whether the first eight nibbles are runs of one pixel.
XSUB_ALWAYS_INLINE bool StartsWithSingles(uint64_t words) {
  return (words & kRunBits & kFirstEight) == (kRunOfOne & kFirstEight);
}

// The field's bits come from a window topped up eight bytes at a time, three or four words
// between top-ups; every run is stored as whole words from its first byte on without a test of
// where it ends, the bytes past its end being rewritten by the runs after it.
// kOneStepLeadingZeros: the build counts leading zeros in one step, with no test for 0.
template <bool kOneStepLeadingZeros>
class CertainRuns {
 public:
  XSUB_ALWAYS_INLINE CertainRuns(const LinePainter::State& line, const FieldReader& reader,
                                 int64_t pixelLimit, int64_t nibbleLimit, const Palette& palette)
      : lineStart_(line.lineStart),
        limit_(static_cast<uint64_t>(pixelLimit)),
        data_(reader.data()),
        nibbleLimit_(nibbleLimit),
        nextLimit_(BitWindow::NextLimit(reader.data(), nibbleLimit)),
        palette_(palette),
#if !defined(NDEBUG)
        certainEnd_(line.lineStart + (pixelLimit + kAheadPixels) / 2),
        fieldEnd_(reader.data() + (reader.end() >> 1)),
#endif
        pixels_(line.pixels),
        pendingHighWord_(line.pendingHigh << kFirstByteShift),
        window_(reader.data(), reader.nibble()) {
    assert(pixels_ <= limit_);
    assert(reader.nibble() <= nibbleLimit && nibbleLimit + kFieldMarginNibbles <= reader.end());
  }

  XSUB_ALWAYS_INLINE void Run() {
    while (window_.next() <= nextLimit_) {
      if (StartsWithSingles(window_.bits())) {
        if (!DrawSingles()) return;
        continue;
      }
      // At least 56 valid bits: three words of up to 16, and most often a fourth.
      if (!(DrawWord() && DrawWord() && DrawWord())) return;
      if (window_.validBits() >= 16 && !DrawWord()) return;
      assert(window_.next() + 8 <= fieldEnd_);
      window_.Refill();
    }
  }

  LinePainter::State state() const {
    return {lineStart_, pixels_, (pendingHighWord_ >> kFirstByteShift) & 0xF0};
  }
  int64_t nibble() const { return window_.nibble(); }

 private:
  // Runs of one pixel, where no two neighbouring pixels are equal: sixteen at a time while they
  // last, each group loaded from its own position, which a step of 16 nibbles gives without
  // waiting for the loads before it; then eight, if that many are left. With eight, the other
  // eight bytes stored are rewritten by the words after them. False when it drew none.
  XSUB_ALWAYS_INLINE bool DrawSingles() {
    int64_t nibble = window_.nibble();
    const uint64_t pixelsBefore = pixels_;
    uint64_t group = window_.bits();
    for (;;) {
      const uint64_t count = (group & kRunBits) == kRunOfOne ? 16 : 8;
      if (pixels_ + count > limit_) break;
      const uint64_t drawn = palette_.singles.Draw(group);
      const uint64_t odd = pixels_ & 1;
      const uint64_t pendingHigh = (pendingHighWord_ >> kFirstByteShift) & 0xF0;
      uint8_t* const out = lineStart_ + (pixels_ >> 1);
      assert(out + 8 <= certainEnd_);
      // On an odd count the first pixel completes the byte the pixel before began.
      StoreBigEndian64(out, (drawn >> (4 * odd)) | ((pendingHigh << 56) & (0 - odd)));
      pendingHighWord_ = ((drawn >> (64 - 4 * count)) & 0x0F) << (4 + kFirstByteShift);
      pixels_ += count;
      nibble += static_cast<int64_t>(count);
      if (count != 16 || nibble > nibbleLimit_) break;
      assert(data_ + (nibble >> 1) + 9 <= fieldEnd_);
      group = FieldReader::Join(data_ + (nibble >> 1), static_cast<uint32_t>(nibble & 1));
      if (!StartsWithSingles(group)) break;
    }
    if (pixels_ == pixelsBefore) return false;
    assert(nibble <= nibbleLimit_ + 16);
    window_ = BitWindow(data_, nibble);
    return true;
  }

  // One word: false, with nothing drawn, for a word left to the checked loop.
  XSUB_ALWAYS_INLINE bool DrawWord() {
    // Zero groups z at the top: z + 1 nibbles make the word, n * 4 | index its low bits. z of
    // 4 or more is the line-fill code or a run longer than 255.
    const uint64_t bits = window_.bits();
    // The OR keeps the portable count off its test for 0; with one-step counting that test
    // is off the path from word to word, and the OR would be on it.
    const auto leadingZeros =
        static_cast<uint32_t>(std::countl_zero(kOneStepLeadingZeros ? bits : bits | 1));
    if (leadingZeros >= 8) return false;
    const uint32_t zeroBits = 2 * (leadingZeros & ~1u);
    const uint64_t code = bits >> (60 - zeroBits);
    const uint64_t run = code >> 2;
    if (pixels_ + run > limit_) return false;
    const uint8_t* const wide = palette_.wide[code & 3];
    uint64_t pattern;
    std::memcpy(&pattern, wide, 8);
    uint8_t* const out = lineStart_ + (pixels_ >> 1);
    assert(out + kStoredBytes <= certainEnd_);
    // Every byte of a pattern is the same, so it is stored as it is, but for byte 0 on an
    // odd count: its high nibble is the pixel before.
    const uint64_t oddHigh = kOddHigh[pixels_ & 1];
    const uint64_t first = pattern ^ ((pattern ^ pendingHighWord_) & oddHigh);
    std::memcpy(out, &first, 8);
    std::memcpy(out + 8, wide, 16);
    // Those 24 bytes hold any run of up to 48 pixels, from an odd count on too.
    if (run > 2 * kStoredBytes) {
      uint8_t* const runEnd = lineStart_ + ((pixels_ + run) >> 1);
      for (uint8_t* fill = out + kStoredBytes; fill < runEnd; fill += 16) {
        assert(fill + 16 <= certainEnd_);
        std::memcpy(fill, wide, 16);
      }
    }
    pendingHighWord_ = pattern;
    pixels_ += run;
    window_.TakeWord(zeroBits);
    return true;
  }

  uint8_t* const lineStart_;
  const uint64_t limit_;
  const uint8_t* const data_;
  const int64_t nibbleLimit_;
  const uint8_t* const nextLimit_;
  const Palette& palette_;
#if !defined(NDEBUG)
  // Where the bytes the line is certain to write end, and where the field's bytes end.
  const uint8_t* const certainEnd_;
  const uint8_t* const fieldEnd_;
#endif
  uint64_t pixels_;
  // A word whose byte 0 holds in its high nibble the pixel that begins byte pixels_ / 2 when the
  // count is odd: the pattern of the run before, or the last of a group of runs of one pixel.
  uint64_t pendingHighWord_;
  BitWindow window_;
};

template <bool kOneStepLeadingZeros>
XSUB_ALWAYS_INLINE void DrawCertainRunsWith(LinePainter& painter, FieldReader& reader,
                                            int64_t pixelLimit, int64_t nibbleLimit,
                                            const Palette& palette) {
  CertainRuns<kOneStepLeadingZeros> runs(painter.CurrentState(), reader, pixelLimit, nibbleLimit,
                                         palette);
  runs.Run();
  painter.ContinueFrom(runs.state());
  reader.Skip(runs.nibble() - reader.nibble());
}

}  // namespace

// Out of line, so that the decoder's many paths do not take the loop's registers.
XSUB_NOINLINE void DrawCertainRunsPortable(LinePainter& painter, FieldReader& reader,
                                           int64_t pixelLimit, int64_t nibbleLimit,
                                           const Palette& palette) noexcept {
  DrawCertainRunsWith<false>(painter, reader, pixelLimit, nibbleLimit, palette);
}

#if defined(XSUB_HAVE_BIT_MANIPULATION)
// The same loop where the CPU counts leading zeros in one step and shifts by a register
// without flags: the length of each word is on the path from one word to the next.
XSUB_NOINLINE XSUB_TARGET("lzcnt,bmi,bmi2") void DrawCertainRunsBitManipulation(
    LinePainter& painter, FieldReader& reader, int64_t pixelLimit, int64_t nibbleLimit,
    const Palette& palette) noexcept {
  DrawCertainRunsWith<true>(painter, reader, pixelLimit, nibbleLimit, palette);
}
#endif

}  // namespace xsub::codec
