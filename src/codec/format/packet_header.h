// The packet's 53-byte header, written field by field; EncodePacket (codec/encode/) fills it.
#ifndef XSUB_SRC_CODEC_FORMAT_PACKET_HEADER_H_
#define XSUB_SRC_CODEC_FORMAT_PACKET_HEADER_H_

#include <cstdint>

#include "codec/format/packet_format.h"

namespace xsub::codec {

struct PacketHeader {
  char timestamp[kTimestampLength];  // no terminator
  uint16_t width;
  uint16_t height;
  uint16_t left;
  uint16_t top;
  uint16_t right;
  uint16_t bottom;
  uint16_t bottomFieldOffset;
  uint8_t palette[kPaletteSize];
};

// "[hh:mm:ss.mmm-hh:mm:ss.mmm]", cut to its first 27 characters when an hours value reaches 100.
void FormatTimestamp(uint32_t startMs, uint32_t endMs,
                     char (&timestamp)[kTimestampLength]) noexcept;

// Writes the header's 53 bytes at packet.
void WritePacketHeader(const PacketHeader& header, uint8_t* packet) noexcept;

}  // namespace xsub::codec

#endif  // XSUB_SRC_CODEC_FORMAT_PACKET_HEADER_H_
