#include "track/pgs/pgs_segments.h"

namespace xsub::track {
namespace {

constexpr std::size_t kHeaderSize = 13;

uint32_t U32At(std::span<const uint8_t> bytes, std::size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

}  // namespace

PgsSegments ReadPgsSegments(std::span<const uint8_t> stream) {
  PgsSegments read;
  std::size_t at = 0;
  while (at < stream.size()) {
    if (stream.size() - at < kHeaderSize) {
      read.stop = "the stream ends inside a segment header";
      read.stopOffset = at;
      break;
    }
    if (stream[at] != 'P' || stream[at + 1] != 'G') {
      read.stop = "no segment starts here (\"PG\" expected)";
      read.stopOffset = at;
      break;
    }
    const std::size_t size = (std::size_t{stream[at + 11]} << 8) | stream[at + 12];
    if (stream.size() - at - kHeaderSize < size) {
      read.stop = "the stream ends inside a segment of " + std::to_string(size) + " bytes";
      read.stopOffset = at;
      break;
    }
    read.segments.push_back(
        {at, U32At(stream, at + 2), stream[at + 10], stream.subspan(at + kHeaderSize, size)});
    at += kHeaderSize + size;
  }
  return read;
}

}  // namespace xsub::track
