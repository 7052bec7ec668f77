// A PGS stream cut into its segments: the 13-byte header of each ("PG", PTS, DTS, type, size)
// and the body it announces, one after another in stream order. Each segment is a view of the
// stream's bytes, and none is kept: a stream of millions of small segments costs nothing beyond
// its bytes.
#ifndef XSUB_TRACK_PGS_PGS_SEGMENTS_H_
#define XSUB_TRACK_PGS_PGS_SEGMENTS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace xsub::track {

enum class PgsSegmentType : uint8_t {
  kPalette = 0x14,
  kObject = 0x15,
  kComposition = 0x16,
  kWindow = 0x17,
  kEnd = 0x80,
};

inline constexpr std::size_t kPgsSegmentHeaderSize = 13;

struct PgsSegment {
  uint64_t offset = 0;  // of the header in the stream
  uint32_t pts = 0;     // 90 kHz
  uint8_t type = 0;
  std::span<const uint8_t> body;
};

class PgsSegmentReader {
 public:
  // A stream in memory: each segment's body views it.
  explicit PgsSegmentReader(std::span<const uint8_t> stream) : window_(stream) {}
  // A stream that read gives a piece at a time, in order, fewer bytes than asked only at its
  // end: each segment's body views a buffer of the reader's, valid until the next segment.
  explicit PgsSegmentReader(std::function<std::size_t(uint8_t*, std::size_t)> read)
      : read_(std::move(read)) {}

  // The next segment into segment; false at the stream's end or where it stops (stop()).
  bool Next(PgsSegment& segment);

  // Why the stream stops before its end (a header without "PG", a body cut short), and where.
  const std::optional<std::string>& stop() const { return stop_; }
  uint64_t stopOffset() const { return stopOffset_; }
  // The time in the header of the segment the stream stops inside, where that header is whole.
  const std::optional<uint32_t>& stopPts() const { return stopPts_; }
  // Whether the stop is the stream's end coming inside a segment, as an unfinished copy ends.
  bool cut() const { return cut_; }

 private:
  // Whether count bytes from at_ are at hand, reading more where the stream is read in pieces.
  bool Have(std::size_t count);
  void Stop(std::string why, bool cut, std::optional<uint32_t> pts = std::nullopt);

  std::function<std::size_t(uint8_t*, std::size_t)> read_;  // empty for a stream in memory
  std::vector<uint8_t> buffer_;
  std::span<const uint8_t> window_;  // the bytes at hand: the stream, or what buffer_ holds
  uint64_t windowOffset_ = 0;        // in the stream, of window_'s first byte
  std::size_t at_ = 0;               // in window_
  bool ended_ = false;               // read has given its last byte
  std::optional<std::string> stop_;
  uint64_t stopOffset_ = 0;
  std::optional<uint32_t> stopPts_;
  bool cut_ = false;
};

// Big-endian fields of a segment body; the caller has checked the body is long enough.
inline uint32_t PgsU16(std::span<const uint8_t> body, std::size_t at) {
  return (uint32_t{body[at]} << 8) | body[at + 1];
}
inline uint32_t PgsU24(std::span<const uint8_t> body, std::size_t at) {
  return (uint32_t{body[at]} << 16) | (uint32_t{body[at + 1]} << 8) | body[at + 2];
}

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_SEGMENTS_H_
