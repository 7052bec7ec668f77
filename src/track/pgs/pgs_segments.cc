#include "track/pgs/pgs_segments.h"

#include <utility>

namespace xsub::track {
namespace {

uint32_t U32At(std::span<const uint8_t> bytes, std::size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

}  // namespace

void PgsSegmentReader::Stop(std::string why, bool cut, std::optional<uint32_t> pts) {
  stop_ = std::move(why);
  stopPts_ = pts;
  stopOffset_ = at_;
  cut_ = cut;
  at_ = stream_.size();
}

bool PgsSegmentReader::Next(PgsSegment& segment) {
  if (at_ >= stream_.size()) return false;
  if (stream_.size() - at_ < kPgsSegmentHeaderSize) {
    Stop("the stream ends inside a segment header", true);
    return false;
  }
  if (stream_[at_] != 'P' || stream_[at_ + 1] != 'G') {
    Stop("no segment starts here (\"PG\" expected)", false);
    return false;
  }
  const std::size_t size = (std::size_t{stream_[at_ + 11]} << 8) | stream_[at_ + 12];
  if (stream_.size() - at_ - kPgsSegmentHeaderSize < size) {
    Stop("the stream ends inside a segment of " + std::to_string(size) + " bytes", true,
         U32At(stream_, at_ + 2));
    return false;
  }
  segment = {at_, U32At(stream_, at_ + 2), stream_[at_ + 10],
             stream_.subspan(at_ + kPgsSegmentHeaderSize, size)};
  at_ += kPgsSegmentHeaderSize + size;
  return true;
}

}  // namespace xsub::track
