#include "track/pgs/pgs_segments.h"

#include <cstring>
#include <utility>

namespace xsub::track {
namespace {

uint32_t U32At(std::span<const uint8_t> bytes, std::size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

}  // namespace

bool PgsSegmentReader::Have(std::size_t count) {
  if (window_.size() - at_ >= count) return true;
  if (!read_ || ended_) return false;
  // A segment is at most 13 + 65535 bytes: one piece of this size always holds the next whole.
  constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  if (buffer_.empty()) buffer_.resize(kPieceBytes);
  const std::size_t rest = window_.size() - at_;
  if (rest > 0) std::memmove(buffer_.data(), window_.data() + at_, rest);
  windowOffset_ += at_;
  at_ = 0;
  std::size_t filled = rest;
  while (filled < buffer_.size()) {
    const std::size_t got = read_(buffer_.data() + filled, buffer_.size() - filled);
    if (got == 0) {
      ended_ = true;
      break;
    }
    filled += got;
  }
  window_ = {buffer_.data(), filled};
  return filled >= count;
}

void PgsSegmentReader::Stop(std::string why, bool cut, std::optional<uint32_t> pts) {
  stop_ = std::move(why);
  stopPts_ = pts;
  stopOffset_ = windowOffset_ + at_;
  cut_ = cut;
  at_ = window_.size();
  ended_ = true;
}

bool PgsSegmentReader::Next(PgsSegment& segment) {
  if (!Have(1)) return false;
  if (!Have(kPgsSegmentHeaderSize)) {
    Stop("the stream ends inside a segment header", true);
    return false;
  }
  const std::span<const uint8_t> header = window_.subspan(at_, kPgsSegmentHeaderSize);
  if (header[0] != 'P' || header[1] != 'G') {
    Stop("no segment starts here (\"PG\" expected)", false);
    return false;
  }
  const std::size_t size = (std::size_t{header[11]} << 8) | header[12];
  const uint32_t pts = U32At(header, 2);
  if (!Have(kPgsSegmentHeaderSize + size)) {
    Stop("the stream ends inside a segment of " + std::to_string(size) + " bytes", true, pts);
    return false;
  }
  segment = {windowOffset_ + at_, pts, window_[at_ + 10],
             window_.subspan(at_ + kPgsSegmentHeaderSize, size)};
  at_ += kPgsSegmentHeaderSize + size;
  return true;
}

}  // namespace xsub::track
