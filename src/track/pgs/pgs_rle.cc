#include "track/pgs/pgs_rle.h"

#include <algorithm>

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

std::string LineText(int32_t line) { return "line " + std::to_string(line + 1); }

}  // namespace

uint64_t PgsMinimumRleBytes(int32_t width, int32_t height) {
  (void)width;
  return uint64_t{2} * static_cast<uint64_t>(std::max(height, 0));
}

std::optional<std::string> DecodePgsRle(std::span<const uint8_t> code, int32_t width,
                                        int32_t height, std::vector<uint8_t>& indices) {
  const auto pixelWidth = static_cast<std::size_t>(width);
  indices.assign(pixelWidth * static_cast<std::size_t>(height), 0);
  std::size_t at = 0;
  for (int32_t line = 0; line < height; ++line) {
    uint8_t* row = indices.data() + static_cast<std::size_t>(line) * pixelWidth;
    std::size_t x = 0;
    for (;;) {
      Run run;
      if (!ReadRun(code, at, run)) {
        return "the run-length code ends in " + LineText(line) + " of " + std::to_string(height);
      }
      // An early end of line leaves the rest of it at index 0, as players draw it.
      if (run.endOfLine) break;
      if (run.length > pixelWidth - x) {
        return "the run-length code overruns " + LineText(line) + " of the " +
               std::to_string(width) + " x " + std::to_string(height) + " object";
      }
      std::fill_n(row + x, run.length, run.index);
      x += run.length;
    }
  }
  if (at != code.size()) {
    return "the run-length code goes on past the last line of the " + std::to_string(width) +
           " x " + std::to_string(height) + " object";
  }
  return std::nullopt;
}

}  // namespace xsub::track
