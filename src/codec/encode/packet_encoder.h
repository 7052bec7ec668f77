#ifndef XSUB_SRC_CODEC_ENCODE_PACKET_ENCODER_H_
#define XSUB_SRC_CODEC_ENCODE_PACKET_ENCODER_H_

#include <cstdint>

namespace xsub::codec {

// The one encoder behind both exported entry points, xsub_encode and xsub_encode2 (defined in
// packet_encoder.cc), which never call each other: on ELF such a call could bind to a host's
// function of the same name. It fills the header with FormatTimestamp and WritePacketHeader
// (codec/format/) and codes every line of both fields with EncodePackedLine, straight from the
// host's packed pixels. colors holds palette entries 1 to 3.
uint8_t* EncodePacket(const uint8_t* pixels, int32_t left, int32_t top, int32_t width,
                      int32_t height, const uint8_t* colors, uint32_t startMs, uint32_t endMs,
                      int32_t* packetSize) noexcept;

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_ENCODE_PACKET_ENCODER_H_
