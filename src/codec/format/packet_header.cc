#include "codec/format/packet_header.h"

#include <cstdio>
#include <cstring>

namespace xsub::codec {
namespace {

struct ClockTime {
  unsigned hours, minutes, seconds, milliseconds;
};

ClockTime SplitMilliseconds(uint32_t ms) {
  // Hours are not wrapped at 24: 2^32 - 1 ms is 1193 hours.
  return {ms / 3600000u, (ms / 60000u) % 60u, (ms / 1000u) % 60u, ms % 1000u};
}

void StoreLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFFu);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

void FormatTimestamp(uint32_t startMs, uint32_t endMs,
                     char (&timestamp)[kTimestampLength]) noexcept {
  const ClockTime start = SplitMilliseconds(startMs);
  const ClockTime end = SplitMilliseconds(endMs);
  // The full text is 27 to 31 characters; the field keeps the first 27, so from 100 hours on it
  // loses the closing bracket and then the end's last digits. Stored packets carry exactly that.
  char text[40];
  std::snprintf(text, sizeof text, "[%02u:%02u:%02u.%03u-%02u:%02u:%02u.%03u]", start.hours,
                start.minutes, start.seconds, start.milliseconds, end.hours, end.minutes,
                end.seconds, end.milliseconds);
  std::memcpy(timestamp, text, kTimestampLength);
}

void WritePacketHeader(const PacketHeader& header, uint8_t* packet) noexcept {
  std::memcpy(packet + kTimestampOffset, header.timestamp, kTimestampLength);
  StoreLe16(packet + kWidthOffset, header.width);
  StoreLe16(packet + kHeightOffset, header.height);
  StoreLe16(packet + kLeftOffset, header.left);
  StoreLe16(packet + kTopOffset, header.top);
  StoreLe16(packet + kRightOffset, header.right);
  StoreLe16(packet + kBottomOffset, header.bottom);
  StoreLe16(packet + kBottomFieldOffsetOffset, header.bottomFieldOffset);
  std::memcpy(packet + kPaletteOffset, header.palette, kPaletteSize);
}

}  // namespace xsub::codec
