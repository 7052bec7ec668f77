// Checks that two PNG images show the same picture: equal size, and every pixel either
// transparent in both or of the same opaque colour in both. On success it draws the second as
// text, one character a pixel (a blank for transparent, then # + . for the opaque colours in
// palette order), so that a terminal shows what was decoded.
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

PngImage Load(const std::string& path) {
  try {
    return xsub::tool::DecodePng(xsub::tool::ReadWholeFile(path, 1 << 28), {.maxPixels = 1 << 26});
  } catch (const xsub::tool::PngError& error) {
    throw xsub::tool::PngFailure(error, path, 1 << 26);
  }
}

bool SameColor(const Rgba& a, const Rgba& b) { return (a[3] == 0 && b[3] == 0) || a == b; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: same_picture EXPECTED.png ACTUAL.png\n");
    return 2;
  }
  try {
    const PngImage expected = Load(argv[1]);
    const PngImage actual = Load(argv[2]);
    if (expected.width != actual.width || expected.height != actual.height) {
      std::fprintf(stderr, "%s is %u x %u, %s is %u x %u\n", argv[1], expected.width,
                   expected.height, argv[2], actual.width, actual.height);
      return 1;
    }
    std::size_t differing = 0;
    const char kSymbols[] = " #+.";
    std::string picture;
    for (std::size_t i = 0; i < std::size_t{actual.width} * actual.height; ++i) {
      const Rgba color = actual.PixelColor(i);
      if (!SameColor(expected.PixelColor(i), color)) ++differing;
      if (color[3] == 0) {
        picture += ' ';
      } else {
        picture += actual.paletted && actual.pixels[i] < 4 ? kSymbols[actual.pixels[i]] : '*';
      }
      if ((i + 1) % actual.width == 0) picture += '\n';
    }
    if (differing != 0) {
      std::fprintf(stderr, "%s differs from %s in %zu of %zu pixels\n", argv[2], argv[1], differing,
                   std::size_t{actual.width} * actual.height);
      return 1;
    }
    std::printf("%s%s shows the same picture as %s (%u x %u)\n", picture.c_str(), argv[2], argv[1],
                actual.width, actual.height);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "same_picture: %s\n", error.what());
    return 1;
  }
  return 0;
}
