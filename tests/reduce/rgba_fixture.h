// Small RGBA images for the reducer's tests, drawn from a picture of characters.
#ifndef XSUB_TESTS_REDUCE_RGBA_FIXTURE_H_
#define XSUB_TESTS_REDUCE_RGBA_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "xsub/reduce.hpp"

namespace xsub::reduce::test {

struct Rgba {
  uint8_t r, g, b, a;
};

// An image of width x height pixels in rows of stride bytes; bytes past each row hold 0xEE.
class RgbaImage {
 public:
  RgbaImage(int32_t width, int32_t height, std::size_t stride = 0)
      : width_(width),
        height_(height),
        stride_(stride != 0 ? stride : static_cast<std::size_t>(width) * 4),
        bytes_(stride_ * static_cast<std::size_t>(height), 0xEE) {
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) Set(x, y, {0, 0, 0, 0});
    }
  }
  // Rows of characters, each looked up in legend.
  static RgbaImage Draw(const std::vector<std::string>& rows, const std::map<char, Rgba>& legend,
                        std::size_t stride = 0) {
    RgbaImage image(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()),
                    stride);
    for (std::size_t y = 0; y < rows.size(); ++y) {
      for (std::size_t x = 0; x < rows[y].size(); ++x) {
        image.Set(static_cast<int32_t>(x), static_cast<int32_t>(y), legend.at(rows[y][x]));
      }
    }
    return image;
  }
  void Set(int32_t x, int32_t y, Rgba pixel) {
    uint8_t* const at =
        &bytes_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 4];
    at[0] = pixel.r;
    at[1] = pixel.g;
    at[2] = pixel.b;
    at[3] = pixel.a;
  }
  void Fill(Rgba pixel) {
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) Set(x, y, pixel);
    }
  }
  Image View() const { return {bytes_.data(), width_, height_, stride_}; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  int32_t width_;
  int32_t height_;
  std::size_t stride_;
  std::vector<uint8_t> bytes_;
};

// Indices as rows of digits, for failure messages that show the picture.
inline std::vector<std::string> IndexRows(const Reduction& reduction) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < reduction.height; ++y) {
    std::string row;
    for (int32_t x = 0; x < reduction.width; ++x) {
      row +=
          static_cast<char>('0' + reduction.indices[static_cast<std::size_t>(y) *
                                                        static_cast<std::size_t>(reduction.width) +
                                                    static_cast<std::size_t>(x)]);
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace xsub::reduce::test

#endif  // XSUB_TESTS_REDUCE_RGBA_FIXTURE_H_
