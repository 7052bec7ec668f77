// The decoder's unchecked loop: the runs of a line where the line is certain to go on, drawn
// without a test of where each ends. DecodeField (field_decoder.cc) chooses it and states the
// conditions under which it may run.
#ifndef XSUB_SRC_CODEC_DECODE_CERTAIN_RUNS_H_
#define XSUB_SRC_CODEC_DECODE_CERTAIN_RUNS_H_

#include <cstdint>

#include "codec/decode/field_reader.h"
#include "codec/decode/line_painter.h"
#include "codec/decode/palette.h"
#include "cpu/cpu_features.h"

namespace xsub::codec {

// Each run stores 24 bytes from the byte of its first pixel on, so a run of up to 48 pixels
// needs no test of its length: at most 48 pixels past the run's end are stored before they are
// final, and the bytes of those pixels must be the line's to write.
inline constexpr int64_t kAheadPixels = 48;
inline constexpr int64_t kStoredBytes = 24;
// A word cut off by the field's end draws nothing, and a word takes at most 7 nibbles; every
// other word draws at least a pixel a nibble. So with n nibbles left a line draws at least
// n - 6 more pixels, or reaches its width.
inline constexpr int64_t kLongestWordNibbles = 7;
// The words decoded between two top-ups of the bit window: three, which its 56 valid bits
// always hold (a word the loop takes has at most four nibbles), and a fourth when 16 bits
// are left. Sixteen runs of one pixel take 16 nibbles too.
inline constexpr int64_t kMostNibblesPerLoad = 16;
// How far before its field's end a top-up may start: its eight bytes stay in the field, and
// every word it gives still has the pixels stored ahead of it certain.
inline constexpr int64_t kFieldMarginNibbles =
    kMostNibblesPerLoad + kAheadPixels + kLongestWordNibbles;

// The builds of the unchecked loop: one for any CPU, and where the compiler can target it one
// for CPUs that count leading zeros in one step (LZCNT, BMI1, BMI2).
enum class DecoderLoop { kPortable, kBitManipulation };
// Plainest first; GetSubBitmap takes the last one the CPU runs.
inline constexpr cpu::Build<DecoderLoop> kDecoderLoopBuilds[] = {
    {"portable", DecoderLoop::kPortable, cpu::Always},
#if defined(XSUB_HAVE_BIT_MANIPULATION)
    {"bit manipulation", DecoderLoop::kBitManipulation, cpu::HasBitManipulation},
#endif
};

// Draws the line's runs from painter's pixel count on and moves reader past them; stops at the
// first word it leaves to the checked loop: the line-fill code, a run longer than 255, a run
// ending past pixelLimit. The caller ensures what DecodeField states where it calls this: the
// bytes of pixels below pixelLimit + kAheadPixels are inside the bound and are written by the
// line once it reaches its width, and reader's position is at most nibbleLimit, which is
// kFieldMarginNibbles or more before the field's end.
void DrawCertainRunsPortable(LinePainter& painter, FieldReader& reader, int64_t pixelLimit,
                             int64_t nibbleLimit, const Palette& palette) noexcept;
#if defined(XSUB_HAVE_BIT_MANIPULATION)
void DrawCertainRunsBitManipulation(LinePainter& painter, FieldReader& reader, int64_t pixelLimit,
                                    int64_t nibbleLimit, const Palette& palette) noexcept;
#endif

inline void DrawCertainRuns(DecoderLoop loop, LinePainter& painter, FieldReader& reader,
                            int64_t pixelLimit, int64_t nibbleLimit, const Palette& palette) {
#if defined(XSUB_HAVE_BIT_MANIPULATION)
  if (loop == DecoderLoop::kBitManipulation) {
    DrawCertainRunsBitManipulation(painter, reader, pixelLimit, nibbleLimit, palette);
    return;
  }
#else
  (void)loop;
#endif
  DrawCertainRunsPortable(painter, reader, pixelLimit, nibbleLimit, palette);
}

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_DECODE_CERTAIN_RUNS_H_
