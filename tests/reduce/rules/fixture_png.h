// The reducer's fixtures, frames rendered by libass (bench/reduce-corpus/generate_corpus.cc
// --rule-cases), read as straight RGBA.
#ifndef XSUB_TESTS_REDUCE_RULES_FIXTURE_PNG_H_
#define XSUB_TESTS_REDUCE_RULES_FIXTURE_PNG_H_

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png/png_image.h"
#include "xsub/reduce.hpp"

namespace xsub::reduce::test {

struct Fixture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;

  Image View() const { return {rgba.data(), width, height, static_cast<std::size_t>(width) * 4}; }
  const uint8_t* Pixel(std::size_t i) const { return rgba.data() + i * 4; }
};

inline Fixture ReadFixture(const std::string& name) {
  std::ifstream file(std::string(XSUB_REDUCE_FIXTURES) + "/" + name + ".png", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  const png::PngImage image = png::DecodePng(bytes, {uint64_t{1} << 24});
  Fixture fixture;
  fixture.width = static_cast<int32_t>(image.width);
  fixture.height = static_cast<int32_t>(image.height);
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    const png::Rgba pixel = image.PixelColor(i);
    fixture.rgba.insert(fixture.rgba.end(), pixel.begin(), pixel.end());
  }
  return fixture;
}

}  // namespace xsub::reduce::test

#endif  // XSUB_TESTS_REDUCE_RULES_FIXTURE_PNG_H_
