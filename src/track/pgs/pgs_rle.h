// PGS's run-length code of an object, line by line: single pixels, runs of index 0 or of any
// index in 6 or 14 bits, and an end-of-line code after each line.
#ifndef XSUB_TRACK_PGS_PGS_RLE_H_
#define XSUB_TRACK_PGS_PGS_RLE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace xsub::track {

// The fewest bytes that can code width x height pixels: every line needs its end code at least
// (a line that ends early is filled with index 0). An object whose data is shorter is refused
// before its pixels are allocated.
uint64_t PgsMinimumRleBytes(int32_t width, int32_t height);

// Decodes into indices (width x height, one index a byte). Returns why the code is damaged: a
// run past its line's end, more lines than the object has, data that ends before the last line.
std::optional<std::string> DecodePgsRle(std::span<const uint8_t> code, int32_t width,
                                        int32_t height, std::vector<uint8_t>& indices);

}  // namespace xsub::track

#endif  // XSUB_TRACK_PGS_PGS_RLE_H_
