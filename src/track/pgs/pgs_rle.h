// PGS's run-length code of an object, line by line: single pixels, runs of index 0 or of any
// index in 6 or 14 bits, and an end-of-line code after each line.
#ifndef XSUB_TRACK_PGS_PGS_RLE_H_
#define XSUB_TRACK_PGS_PGS_RLE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "track/base/fault.h"

namespace xsub::track {

// The fewest bytes that can code width x height pixels: every line needs its end code at least
// (a line that ends early is filled with index 0). An object whose data is shorter is refused
// before its pixels are allocated.
uint64_t PgsMinimumRleBytes(int32_t width, int32_t height);

// Reads the code a line at a time, so that a caller holds only the lines it shows. Faults:
// a run past its line's end, more lines than the object has, data that ends before the last
// line.
class PgsRleLines {
 public:
  PgsRleLines(std::span<const uint8_t> code, int32_t width, int32_t height)
      : code_(code), width_(width), height_(height) {}

  // The next line's indices into row (width bytes), or, with row null, the line checked and
  // passed over. previous, when given, holds the line before as Next wrote it (it may be row
  // itself): a line coded with the same bytes as that one is copied from it, not decoded again
  // (the gaps between lines of text, boxes, straight strokes).
  MaybeFault Next(uint8_t* row, const uint8_t* previous = nullptr);
  // Once every line is read: whether the code goes on past the last.
  MaybeFault Finish() const;

 private:
  // Where the code at at overruns its line.
  MaybeFault Overrun(std::size_t at);

  std::span<const uint8_t> code_;
  const int32_t width_;
  const int32_t height_;
  std::size_t at_ = 0;
  int32_t line_ = 0;
  std::size_t lineStart_ = 0;  // where the code of the line read last starts
  std::size_t lineBytes_ = 0;  // and its size, its end code in it; 0 before the first line
};

// The whole object into indices (width x height, one index a byte); why the code is damaged.
MaybeFault DecodePgsRle(std::span<const uint8_t> code, int32_t width, int32_t height,
                        std::vector<uint8_t>& indices);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_RLE_H_
