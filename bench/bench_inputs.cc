/*
 * Makes packed 4-bit bitmaps in two ways: loading pixel files whose size stands in a JSON file
 * beside them, or generating pixels one to a byte and packing them as the last step. Loading skips
 * a file it cannot use, notes it in the message and goes on with the rest. The random generators
 * start from constant seeds, so repeated runs of one build measure the same pixels.
 */
#include "bench_inputs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>

namespace xsub::bench {
namespace {

// Even indices fill the high half of a byte and odd ones the low half: 1, 2, 3 become 0x12, 0x30.
// Values must be below 16, as a larger one at an odd index would spill into its left neighbour.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> packed((pixels.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    packed[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? pixels[i] << 4 : pixels[i]);
  }
  return packed;
}

// A file that cannot be opened reads as an empty string; for the JSON this makes both sizes -1, so
// LoadCorpus skips the bitmap.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the first match anywhere in the text, whatever object it is nested in. The key goes into
// the pattern unescaped, so it must hold no regex metacharacters. A missing, quoted or negative
// value gives -1.
int32_t JsonInteger(const std::string& json, const std::string& key) {
  std::smatch match;
  const std::regex pattern("\"" + key + "\"\\s*:\\s*([0-9]+)");
  return std::regex_search(json, match, pattern) ? std::stoi(match[1]) : -1;
}

}  // namespace

std::vector<Bitmap> LoadCorpus(const std::string& directory, std::string* message) {
  std::vector<Bitmap> bitmaps;
  std::error_code error;
  if (directory.empty()) {
    *message = "no corpus named (set XSUB_BENCH_CORPUS or --corpus=DIR)";
    return bitmaps;
  }
  if (!std::filesystem::is_directory(directory, error)) {
    *message = "no bench corpus at " + directory + " (set XSUB_BENCH_CORPUS or --corpus=DIR)";
    return bitmaps;
  }
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.path().extension() != ".x4") continue;
    std::filesystem::path json = entry.path();
    json.replace_extension(".json");
    const std::string description = ReadFile(json);
    Bitmap bitmap;
    bitmap.name = entry.path().stem().string();
    bitmap.width = JsonInteger(description, "width");
    bitmap.height = JsonInteger(description, "height");
    const std::string bytes = ReadFile(entry.path());
    bitmap.packed.assign(bytes.begin(), bytes.end());
    // The signs need a test of their own: two missing sizes multiply to 1 pixel, which needs 0
    // bytes and would pass the length test.
    if (bitmap.width < 0 || bitmap.height < 0 ||
        bitmap.packed.size() < static_cast<std::size_t>(bitmap.PixelCount() / 2)) {
      *message += "skipped " + entry.path().string() + ": size unknown or file too short\n";
      continue;
    }
    bitmaps.push_back(std::move(bitmap));
  }
  // Directory order is unspecified; sorting by name keeps the order of the cases stable.
  std::sort(bitmaps.begin(), bitmaps.end(),
            [](const Bitmap& a, const Bitmap& b) { return a.name < b.name; });
  if (bitmaps.empty()) *message += "no NAME.x4 with NAME.json in " + directory;
  return bitmaps;
}

Bitmap UniformBitmap(int32_t width, int32_t height, uint8_t color) {
  std::ostringstream name;
  name << "uniform_" << width << "x" << height;
  // Widened before multiplying, so the product is not limited to 32 bits.
  const auto count = static_cast<std::size_t>(int64_t{width} * height);
  return {name.str(), width, height, Pack(std::vector<uint8_t>(count, color))};
}

Bitmap WorstCaseBitmap(int32_t width, int32_t height) {
  std::ostringstream name;
  name << "worst_" << width << "x" << height;
  std::mt19937 random(362);
  std::uniform_int_distribution<int> step(1, 3);
  std::vector<uint8_t> pixels(static_cast<std::size_t>(int64_t{width} * height));
  uint8_t previous = 0;
  for (uint8_t& pixel : pixels) {
    // Adding 1 to 3 modulo 4 never gives the previous value back.
    pixel = static_cast<uint8_t>((previous + step(random)) % 4);
    previous = pixel;
  }
  return {name.str(), width, height, Pack(pixels)};
}

namespace {

// Thick straight strokes of a glyph, in a cell of the canvas.
void DrawStroke(std::vector<uint8_t>& fill, int32_t width, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1, int32_t thickness) {
  // One step more than the longer axis moves the square by at most a pixel on each axis, so a
  // stroke has no gaps. From (0,0) to (10,4) there are 11 steps, and step 5 lands on (4,1).
  const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
  for (int32_t s = 0; s <= steps; ++s) {
    const int32_t x = x0 + (x1 - x0) * s / steps, y = y0 + (y1 - y0) * s / steps;
    for (int32_t dy = 0; dy < thickness; ++dy) {
      for (int32_t dx = 0; dx < thickness; ++dx) {
        // Nothing is clipped here: (x, y) is the square's top left corner, and the caller must
        // keep the whole square on the canvas.
        fill[static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x + dx)] = 1;
      }
    }
  }
}

}  // namespace

Bitmap TextLikeBitmap(int32_t width, int32_t height) {
  std::ostringstream name;
  name << "textlike_" << width << "x" << height;
  const auto count = static_cast<std::size_t>(int64_t{width} * height);
  std::vector<uint8_t> pixels(count, 0);
  std::mt19937 random(2160);
  // At height 2160 a glyph cell is 108 high and 64 wide, and strokes are 10 thick.
  const int32_t glyphHeight = height / 20, glyphWidth = glyphHeight * 3 / 5;
  const int32_t thickness = std::max(2, glyphHeight / 10), margin = 4;
  // The upper bounds keep a whole square inside its cell: with width 64 and thickness 10, x is at
  // most 53 and the last column 62. Heights below 100 would make this bound negative, which the
  // distribution does not allow.
  std::uniform_int_distribution<int32_t> coordinateX(0, glyphWidth - thickness - 1);
  std::uniform_int_distribution<int32_t> coordinateY(0, glyphHeight - thickness - 1);
  std::uniform_int_distribution<int> strokes(2, 4), space(0, 6);
  // Two centred lines of text near the bottom, as subtitles sit.
  const int32_t lineCount = 2, textWidth = width * 3 / 4;
  for (int32_t line = 0; line < lineCount; ++line) {
    // Lines are one and a half glyphs apart: at height 2160 the tops are 1782 and 1944, leaving
    // 108 rows free below the second.
    const int32_t top = height - (lineCount - line) * glyphHeight * 3 / 2 - glyphHeight / 2;
    for (int32_t left = (width - textWidth) / 2; left + glyphWidth < (width + textWidth) / 2;
         left += glyphWidth + glyphWidth / 5) {
      if (space(random) == 0) continue;  // a word break
      for (int stroke = strokes(random); stroke > 0; --stroke) {
        DrawStroke(pixels, width, left + coordinateX(random), top + coordinateY(random),
                   left + coordinateX(random), top + coordinateY(random), thickness);
      }
    }
  }
  // Outline 2 within two pixels of the fill, the fringe 3 one pixel further out.
  std::vector<uint8_t> shaded = pixels;
  const int32_t textTop = height - lineCount * glyphHeight * 3 / 2 - glyphHeight / 2;
  // The window below reaches 3 pixels each way, so a margin of 4 keeps its reads on the canvas and
  // still covers the fringe above the first line.
  for (int32_t y = std::max(margin, textTop - margin); y < height - margin; ++y) {
    for (int32_t x = margin; x < width - margin; ++x) {
      const auto at = [&](int32_t px, int32_t py) {
        // Reads the unshaded copy; reading shaded would let outline pixels count as fill and grow
        // further outlines.
        return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(px)];
      };
      if (at(x, y) != 0) continue;
      // Larger than any distance in the window, so a pixel with no fill in reach stays 0.
      int32_t nearest = 99;
      for (int32_t dy = -3; dy <= 3; ++dy) {
        for (int32_t dx = -3; dx <= 3; ++dx) {
          if (at(x + dx, y + dy) != 0) {
            // Distance is the larger of the two offsets, which gives square corners: (2,1) counts
            // as 2 and becomes outline, (3,0) as 3 and becomes fringe.
            nearest = std::min(nearest, std::max(std::abs(dx), std::abs(dy)));
          }
        }
      }
      uint8_t& out = shaded[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)];
      if (nearest <= 2) {
        out = 2;
      } else if (nearest == 3) {
        out = 3;
      }
    }
  }
  return {name.str(), width, height, Pack(shaded)};
}

}  // namespace xsub::bench
