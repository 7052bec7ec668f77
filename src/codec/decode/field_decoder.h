// Drawing the two coded fields of a packet into a host's 4-bit bitmap. The exported GetSubBitmap
// (field_decoder.cc) calls DecodeSubBitmap, which takes whole code words from a 64-bit window of
// the field (FieldReader, and the unchecked loop where a line is certain to go on) and puts
// their pixels down with LinePainter.
#ifndef XSUB_SRC_CODEC_DECODE_FIELD_DECODER_H_
#define XSUB_SRC_CODEC_DECODE_FIELD_DECODER_H_

#include <cstdint>

#include "codec/decode/certain_runs.h"
#include "xsub.h"

namespace xsub::codec {

// The index that a shown background (index 0) is drawn with: the lowest of 1, 2, 3 that is
// hidden, or 0 when all three are shown or index 0 itself is hidden.
int32_t ChooseBackgroundIndex(const uint8_t colorShown[4]) noexcept;

// The whole of GetSubBitmap: stores backgroundIndex, then draws the top field and the bottom
// field. Loads no coded byte at or past a field's end offset and writes no byte outside
// [bitmap, bitmap + (bitmapWidth * bitmapHeight) / 2), whatever the placement.
void DecodeSubBitmap(SubBitmapInfo* info) noexcept;
// The same with the given build of the unchecked loop (kDecoderLoopBuilds, certain_runs.h),
// which the CPU must run; GetSubBitmap takes the fastest. Tests and fuzzers hold each build
// against the plain reference.
void DecodeSubBitmapWith(DecoderLoop loop, SubBitmapInfo* info) noexcept;

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_DECODE_FIELD_DECODER_H_
