// The bitmaps the benchmarks code and draw: rendered ones read from a corpus directory, and
// generated ones whose shape is known (uniform, worst case, text-like strokes).
#ifndef XSUB_BENCH_BENCH_INPUTS_H_
#define XSUB_BENCH_BENCH_INPUTS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace xsub::bench {

// Packed 4-bit pixels as the encoder takes them: two a byte, left pixel high, no line padding.
struct Bitmap {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> packed;

  int64_t PixelCount() const { return int64_t{width} * height; }
};

// Every NAME.x4 with a NAME.json beside it (giving "width" and "height"). An absent or empty
// directory gives no bitmaps and a message saying why.
std::vector<Bitmap> LoadCorpus(const std::string& directory, std::string* message);

Bitmap UniformBitmap(int32_t width, int32_t height, uint8_t color);

// No two neighbouring pixels equal, also across line ends: every pixel is a run of its own.
Bitmap WorstCaseBitmap(int32_t width, int32_t height);

// Lines of glyph-like strokes near the bottom: fill 1, a 2-pixel outline 2 and an anti-aliasing
// fringe 3 on a transparent background, as a renderer draws subtitles.
Bitmap TextLikeBitmap(int32_t width, int32_t height);

}  // namespace xsub::bench

#endif  // XSUB_BENCH_BENCH_INPUTS_H_
