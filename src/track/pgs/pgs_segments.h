// A PGS stream cut into its segments: the 13-byte header of each ("PG", PTS, DTS, type, size)
// and the body it announces, in stream order.
#ifndef XSUB_TRACK_PGS_PGS_SEGMENTS_H_
#define XSUB_TRACK_PGS_PGS_SEGMENTS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace xsub::track {

enum class PgsSegmentType : uint8_t {
  kPalette = 0x14,
  kObject = 0x15,
  kComposition = 0x16,
  kWindow = 0x17,
  kEnd = 0x80,
};

struct PgsSegment {
  uint64_t offset = 0;  // of the header in the stream
  uint32_t pts = 0;     // 90 kHz
  uint8_t type = 0;
  std::span<const uint8_t> body;
};

struct PgsSegments {
  std::vector<PgsSegment> segments;
  // Why the stream stops before its end (a header without "PG", a body cut short), and where.
  std::optional<std::string> stop;
  uint64_t stopOffset = 0;
};

PgsSegments ReadPgsSegments(std::span<const uint8_t> stream);

// Big-endian fields of a segment body; the caller has checked the body is long enough.
inline uint32_t PgsU16(std::span<const uint8_t> body, std::size_t at) {
  return (uint32_t{body[at]} << 8) | body[at + 1];
}
inline uint32_t PgsU24(std::span<const uint8_t> body, std::size_t at) {
  return (uint32_t{body[at]} << 16) | (uint32_t{body[at + 1]} << 8) | body[at + 2];
}

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_SEGMENTS_H_
