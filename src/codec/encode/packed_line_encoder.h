// Codes one line straight from the host's packed 4-bit pixels, a window of 32 pixels at a time,
// with no unpacked copy of the bitmap: what EncodePacket (packet_encoder.cc) calls for every
// line of both fields.
#ifndef XSUB_SRC_CODEC_ENCODE_PACKED_LINE_ENCODER_H_
#define XSUB_SRC_CODEC_ENCODE_PACKED_LINE_ENCODER_H_

#include <cstddef>
#include <cstdint>

#include "codec/encode/code_writer.h"

namespace xsub::codec {

// Pixel i is the high nibble of bytes[i / 2] for an even i, the low nibble for an odd one.
// Nothing at or beyond bytes + byteCount is read.
struct PackedPixels {
  const uint8_t* bytes;
  std::size_t byteCount;
};

// The most one coded line of width pixels takes: a nibble a pixel and a pad nibble.
constexpr std::size_t LineWorstCaseSize(uint32_t width) { return (std::size_t{width} + 1) / 2; }

// Codes pixels firstPixel .. firstPixel + width - 1 as one line (its code words, then a pad
// nibble when their count is odd) at out and returns the bytes written. The caller ensures
// firstPixel + width <= 2 * byteCount and LineWorstCaseSize(width) + kWideStoreSlack writable
// bytes at out; bytes behind the line's end may be overwritten.
std::size_t EncodePackedLine(const PackedPixels& pixels, uint64_t firstPixel, uint32_t width,
                             uint8_t* out) noexcept;

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_ENCODE_PACKED_LINE_ENCODER_H_
