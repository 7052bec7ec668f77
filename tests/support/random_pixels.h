// Random pixels made of runs, for the differential, round-trip and line-coder tests: runs of
// random length, long ones among them so that lines hold pieces of 255 and line-fill codes.
#ifndef XSUB_TESTS_SUPPORT_RANDOM_PIXELS_H_
#define XSUB_TESTS_SUPPORT_RANDOM_PIXELS_H_

#include <cstddef>
#include <cstdint>
#include <random>

#include "support/test_util.h"

namespace xsub::test {

struct RunMix {
  int maxValue;      // pixel values 0 to maxValue
  int longestShort;  // short runs of 1 to longestShort pixels
  int longestLong;   // long runs of 1 to longestLong pixels
  int longOneIn;     // one run in longOneIn is long
};

// pixelCount pixels, packed two a byte: each run's length, then its value, drawn from random.
inline Bytes RandomRunPixels(std::mt19937& random, std::size_t pixelCount, const RunMix& mix) {
  std::uniform_int_distribution<int> value(0, mix.maxValue);
  std::uniform_int_distribution<int> shortRun(1, mix.longestShort), longRun(1, mix.longestLong);
  std::uniform_int_distribution<int> kind(0, mix.longOneIn - 1);
  Bytes pixels;
  while (pixels.size() < pixelCount) {
    const int run = kind(random) == 0 ? longRun(random) : shortRun(random);
    pixels.insert(pixels.end(), static_cast<std::size_t>(run), static_cast<uint8_t>(value(random)));
  }
  pixels.resize(pixelCount);
  return Pack(pixels);
}

// A line of width pixels, one byte each, built from stretches of the kinds the line coder
// treats apart: runs of one pixel, short runs, long runs (to 700, across many windows) and
// pixel values up to 15.
inline Bytes RandomStretches(std::mt19937& random, std::size_t width) {
  Bytes pixels;
  std::uniform_int_distribution<int> kind(0, 3), shortRun(1, 5), longRun(16, 700);
  uint8_t value = 0;
  while (pixels.size() < width) {
    const int k = kind(random);
    const uint8_t top = random() % 4 == 0 ? 15 : 3;
    if (k == 0) {
      for (int i = shortRun(random) * 4; i > 0; --i) {
        value = static_cast<uint8_t>((value + 1 + random() % top) % (top + 1));
        pixels.push_back(value);
      }
    } else {
      value = static_cast<uint8_t>(random() % (top + 1));
      pixels.insert(pixels.end(),
                    static_cast<std::size_t>(k == 1 ? longRun(random) : shortRun(random)), value);
    }
  }
  pixels.resize(width);
  return pixels;
}

}  // namespace xsub::test

#endif  // XSUB_TESTS_SUPPORT_RANDOM_PIXELS_H_
