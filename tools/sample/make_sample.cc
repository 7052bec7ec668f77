// Draws the bundled sample subtitle: "HELLO, XSUB!" in white letters with a black outline and a
// grey shadow, written as a 4-colour paletted PNG whose entry 0 is transparent.
#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/named_files.h"
#include "cli/png_file.h"
#include "cli/tool_error.h"

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Each font pixel becomes a 2 by 2 block.
constexpr int kScale = 2;
// One blank font column separates letters: (5 + 1) * 2 = 12 pixels from one to the next.
constexpr int kAdvance = (kGlyphWidth + 1) * kScale;
// Leaves room for the outline, 1 pixel out, and the shadow, which reaches 1 + 2 = 3 pixels right
// and down.
constexpr int kMargin = 4;
constexpr int kShadowOffset = 2;

// These values are written to the PNG as palette indices, so they must match the order of the
// palette in main().
enum : uint8_t { kClear = 0, kFill = 1, kOutline = 2, kShadow = 3 };

struct Glyph {
  char letter;
  // DrawText() reads five characters of each row without checking its length; only '#' is drawn.
  std::array<const char*, kGlyphHeight> rows;
};

// The space must stay last: Find() returns the last entry for a letter it doesn't know, which then
// shows as a gap.
const Glyph kFont[] = {
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

const Glyph& Find(char letter) {
  for (const Glyph& glyph : kFont) {
    if (glyph.letter == letter) return glyph;
  }
  return kFont[sizeof kFont / sizeof kFont[0] - 1];
}

class Canvas {
 public:
  Canvas(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), kClear) {}

  // Outside the canvas reads as clear, so the neighbour lookups need no edge cases of their own.
  uint8_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kClear;
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
  }
  // Unlike At(), this checks no bounds; the caller must stay inside the canvas.
  void Set(int x, int y, uint8_t value) {
    pixels_[static_cast<std::size_t>(y * width_ + x)] = value;
  }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

// Walks the scaled pixels and divides back to find the font pixel. For the second letter, column 9
// lands at x = 4 + 12 + 9 = 25 and reads font column 9 / 2 = 4. The canvas must be wide enough for
// the whole text.
void DrawText(Canvas& canvas, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& glyph = Find(text[i]);
    for (int row = 0; row < kGlyphHeight * kScale; ++row) {
      for (int column = 0; column < kGlyphWidth * kScale; ++column) {
        if (glyph.rows[static_cast<std::size_t>(row / kScale)][column / kScale] != '#') continue;
        canvas.Set(kMargin + static_cast<int>(i) * kAdvance + column, kMargin + row, kFill);
      }
    }
  }
}

// Outline: clear pixels touching the fill. Shadow: clear pixels whose up-left neighbour at the
// shadow offset is fill or outline.
void AddOutlineAndShadow(Canvas& canvas) {
  const Canvas filled = canvas;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (filled.At(x, y) != kClear) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1; ++dy) {
        // Diagonal neighbours count too, so corners are outlined. The centre is known to be clear
        // here and changes nothing.
        for (int dx = -1; dx <= 1; ++dx) touches = touches || filled.At(x + dx, y + dy) == kFill;
      }
      if (touches) canvas.Set(x, y, kOutline);
    }
  }
  // The shadow pass must read from a copy. In place, a new shadow pixel at (13, 13) would count as
  // not clear and cast another at (15, 15), smearing on to the edge.
  const Canvas outlined = canvas;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // Only clear pixels are taken, so the shadow falls behind letters and outlines, including
      // those of the next letter.
      if (outlined.At(x, y) == kClear &&
          outlined.At(x - kShadowOffset, y - kShadowOffset) != kClear) {
        canvas.Set(x, y, kShadow);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUT.png\n");
    return 2;
  }
  const std::string text = "HELLO, XSUB!";
  Canvas canvas(static_cast<int>(text.size()) * kAdvance + 2 * kMargin,
                kGlyphHeight * kScale + 2 * kMargin + kShadowOffset);
  DrawText(canvas, text);
  AddOutlineAndShadow(canvas);
  const std::array<xsub::tool::Rgba, 4> palette = {{{0x00, 0x00, 0x00, 0x00},
                                                    {0xFF, 0xFF, 0xFF, 0xFF},
                                                    {0x00, 0x00, 0x00, 0xFF},
                                                    {0x80, 0x80, 0x80, 0xFF}}};
  try {
    const std::vector<uint8_t> png = xsub::tool::EncodePalettedPng(
        static_cast<uint32_t>(canvas.width()), static_cast<uint32_t>(canvas.height()),
        canvas.pixels(), palette);
    xsub::tool::WriteFileAtomically(argv[1], png, "");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample: %s\n", error.what());
    return 1;
  }
  return 0;
}
