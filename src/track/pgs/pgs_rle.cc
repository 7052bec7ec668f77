#include "track/pgs/pgs_rle.h"

#include <algorithm>
#include <cstring>

namespace xsub::track {
namespace {

struct Run {
  uint32_t length = 0;
  uint8_t index = 0;
  bool endOfLine = false;
};

// Reads one code at at; false when the data ends inside it.
bool ReadRun(std::span<const uint8_t> code, std::size_t& at, Run& run) {
  if (at >= code.size()) return false;
  const uint8_t first = code[at++];
  if (first != 0) {
    run = {1, first, false};
    return true;
  }
  if (at >= code.size()) return false;
  const uint8_t flags = code[at++];
  if (flags == 0) {
    run = {0, 0, true};
    return true;
  }
  uint32_t length = flags & 0x3Fu;
  if ((flags & 0x40) != 0) {
    if (at >= code.size()) return false;
    length = (length << 8) | code[at++];
  }
  uint8_t index = 0;
  if ((flags & 0x80) != 0) {
    if (at >= code.size()) return false;
    index = code[at++];
  }
  // A run of no pixels (a 14-bit length of 0) draws nothing and is passed over.
  run = {length, index, false};
  return true;
}

// length bytes of index at row, which has room for room: a short run in two stores of eight
// where the line has room for them (what they write past the run, the line's later codes write
// again), as a call costs more than the few bytes most runs hold.
void FillRun(uint8_t* row, uint8_t index, std::size_t length, std::size_t room) {
  if (length > 16 || room < 16) {
    std::memset(row, index, length);
    return;
  }
  const uint64_t bytes = 0x0101010101010101u * index;
  std::memcpy(row, &bytes, 8);
  std::memcpy(row + 8, &bytes, 8);
}

std::string LineText(int32_t line) { return "line " + std::to_string(line + 1); }

std::string SizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

uint64_t PgsMinimumRleBytes(int32_t width, int32_t height) {
  (void)width;
  return uint64_t{2} * static_cast<uint64_t>(std::max(height, 0));
}

MaybeFault PgsRleLines::Overrun(std::size_t at) {
  at_ = at;
  return Fault{"the run-length code overruns " + LineText(line_) + " of the " +
                   SizeText(width_, height_) + " object",
               at_};
}

MaybeFault PgsRleLines::Next(uint8_t* row, const uint8_t* previous) {
  const auto width = static_cast<std::size_t>(width_);
  // The code's place in a local: a byte written to row may alias any member, which would
  // otherwise be read again after every pixel.
  const uint8_t* const code = code_.data();
  const std::size_t size = code_.size();
  std::size_t at = at_;
  // A line's code stands alone (each starts at its line's first pixel and ends with its own
  // end code), so the same bytes as the line before are the same pixels, just as valid.
  if ((row == nullptr || previous != nullptr) && lineBytes_ != 0 && lineBytes_ <= size - at &&
      std::memcmp(code + at, code + lineStart_, lineBytes_) == 0) {
    if (row != nullptr && row != previous) std::memcpy(row, previous, width);
    lineStart_ = at;
    at_ = at + lineBytes_;
    ++line_;
    return std::nullopt;
  }
  const std::size_t lineStart = at;
  std::size_t x = 0;
  for (;;) {
    // Where a whole code of up to four bytes is certainly there, read it without a check a
    // byte: most of a line's codes are single pixels or short runs.
    if (at + 4 <= size) {
      const uint8_t first = code[at];
      if (first != 0) {
        ++at;
        if (x == width) return Overrun(at);
        if (row != nullptr) row[x] = first;
        ++x;
        continue;
      }
      const uint8_t flags = code[at + 1];
      at += 2;
      if (flags == 0) break;
      std::size_t length = flags & 0x3Fu;
      if ((flags & 0x40) != 0) length = (length << 8) | code[at++];
      const uint8_t index = (flags & 0x80) != 0 ? code[at++] : uint8_t{0};
      if (length > width - x) return Overrun(at);
      if (row != nullptr) FillRun(row + x, index, length, width - x);
      x += length;
      continue;
    }
    Run run;
    const bool read = ReadRun(code_, at, run);
    if (!read) {
      at_ = at;
      return Fault{
          "the run-length code ends in " + LineText(line_) + " of " + std::to_string(height_), at};
    }
    if (run.endOfLine) break;
    if (run.length > width - x) return Overrun(at);
    if (row != nullptr) std::fill_n(row + x, run.length, run.index);
    x += run.length;
  }
  at_ = at;
  lineStart_ = lineStart;
  lineBytes_ = at - lineStart;
  // An early end of line leaves the rest of it at index 0, as players draw it.
  if (row != nullptr) std::memset(row + x, 0, width - x);
  ++line_;
  return std::nullopt;
}

MaybeFault PgsRleLines::Finish() const {
  if (at_ != code_.size()) {
    return Fault{"the run-length code goes on past the last line of the " +
                     SizeText(width_, height_) + " object",
                 at_};
  }
  return std::nullopt;
}

MaybeFault DecodePgsRle(std::span<const uint8_t> code, int32_t width, int32_t height,
                        std::vector<uint8_t>& indices) {
  const auto pixelWidth = static_cast<std::size_t>(width);
  indices.assign(pixelWidth * static_cast<std::size_t>(height), 0);
  PgsRleLines lines(code, width, height);
  for (int32_t line = 0; line < height; ++line) {
    uint8_t* const row = indices.data() + static_cast<std::size_t>(line) * pixelWidth;
    if (auto fault = lines.Next(row, line > 0 ? row - pixelWidth : nullptr)) return fault;
  }
  return lines.Finish();
}

}  // namespace xsub::track
