// Draws a before-and-after picture for the documentation: an image as drawn and the same image as
// xsub decode gives it back, each composited over mid grey, one above the other, cut to the rows
// and columns where either shows anything (and a margin), so that a small PNG shows the edges.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/named_files.h"
#include "cli/png_file.h"
#include "cli/tool_error.h"

using xsub::tool::PngImage;
using xsub::tool::Rgba;

namespace {

constexpr uint32_t kGrey = 128;
constexpr uint32_t kMargin = 8;
constexpr uint32_t kGap = 4;  // rows of black between the two pictures

PngImage Load(const std::string& path) {
  try {
    return xsub::tool::DecodePng(xsub::tool::ReadWholeFile(path, 1 << 28), {.maxPixels = 1 << 26});
  } catch (const xsub::tool::PngError& error) {
    throw xsub::tool::PngFailure(error, path, 1 << 26);
  }
}

// Straight alpha over grey, rounded to the nearest.
Rgba OverGrey(const Rgba& pixel) {
  Rgba out{0, 0, 0, 255};
  for (std::size_t c = 0; c < 3; ++c) {
    out[c] = static_cast<uint8_t>((pixel[c] * pixel[3] + kGrey * (255 - pixel[3]) + 127) / 255);
  }
  return out;
}

struct Box {
  uint32_t left, top, right, bottom;  // right and bottom one past the last
};

Box ShownBox(const PngImage& a, const PngImage& b) {
  Box box = {a.width, a.height, 0, 0};
  for (uint32_t y = 0; y < a.height; ++y) {
    for (uint32_t x = 0; x < a.width; ++x) {
      const std::size_t i = std::size_t{y} * a.width + x;
      if (a.PixelColor(i)[3] == 0 && b.PixelColor(i)[3] == 0) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  if (box.right == 0) return {0, 0, a.width, a.height};
  return {box.left > kMargin ? box.left - kMargin : 0, box.top > kMargin ? box.top - kMargin : 0,
          std::min(a.width, box.right + kMargin), std::min(a.height, box.bottom + kMargin)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: before_after ORIGINAL.png DECODED.png OUT.png\n");
    return 2;
  }
  try {
    const PngImage before = Load(argv[1]);
    const PngImage after = Load(argv[2]);
    if (before.width != after.width || before.height != after.height) {
      std::fprintf(stderr, "the two images differ in size\n");
      return 1;
    }
    const Box box = ShownBox(before, after);
    const uint32_t width = box.right - box.left;
    const uint32_t height = box.bottom - box.top;
    std::vector<uint8_t> rgba;
    const auto addRows = [&](const PngImage& image) {
      for (uint32_t y = box.top; y < box.bottom; ++y) {
        for (uint32_t x = box.left; x < box.right; ++x) {
          const Rgba pixel = OverGrey(image.PixelColor(std::size_t{y} * image.width + x));
          rgba.insert(rgba.end(), pixel.begin(), pixel.end());
        }
      }
    };
    addRows(before);
    for (uint32_t i = 0; i < kGap * width; ++i) rgba.insert(rgba.end(), {0, 0, 0, 255});
    addRows(after);
    const std::vector<uint8_t> png = xsub::tool::EncodeRgbaPng(width, 2 * height + kGap, rgba);
    xsub::tool::WriteFileAtomically(argv[3], png, argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
