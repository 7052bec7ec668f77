/*
 * Turns the text of --backdrop into an optional Backdrop, and paints an indexed picture over one
 * as opaque RGBA. ParseBackdrop tries the fixed words first, then reads six hex digits, and throws
 * ToolError for the rest. Its empty optional stands for "none", so a caller has to unwrap the
 * value before PaintOnBackdrop can take it.
 */
#include "xsub/backdrop.h"

#include "xsub/tool_error.h"

namespace xsub::tool {
namespace {

// Squares large enough to tell from the strokes of a letter, in greys that neither white nor
// black text blends into.
constexpr uint32_t kSquareSize = 8;
constexpr Color kLightSquare = {0x99, 0x99, 0x99};
constexpr Color kDarkSquare = {0x66, 0x66, 0x66};
constexpr Color kGrey = {0x80, 0x80, 0x80};

}  // namespace

std::optional<Backdrop> ParseBackdrop(const std::string& text) {
  if (text == "none") return std::nullopt;
  if (text == "checker") return Backdrop{true, {}};
  if (text == "grey" || text == "gray") return Backdrop{false, kGrey};
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  Backdrop backdrop;
  bool valid = hex.size() == 6;
  // Testing valid before each byte keeps hex[2 * byte + digit] inside the string, since the loop
  // body runs only when there are six digits.
  for (std::size_t byte = 0; valid && byte < 3; ++byte) {
    unsigned value = 0;
    for (std::size_t digit = 0; digit < 2; ++digit) {
      const char c = hex[2 * byte + digit];
      const int nibble = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : -1;
      if (nibble < 0) valid = false;
      // A nibble of -1 wraps to a huge unsigned here, which does no harm: valid is already false,
      // so the throw below discards the colour. For "9A" the value is 9 * 16 + 10 = 154.
      value = value * 16 + static_cast<unsigned>(nibble);
    }
    backdrop.color[byte] = static_cast<uint8_t>(value);
  }
  if (!valid) {
    throw ToolError("--backdrop '" + text + "': expected checker, grey, none or a colour RRGGBB");
  }
  return backdrop;
}

std::vector<uint8_t> PaintOnBackdrop(const IndexedImage& picture,
                                     const std::array<Color, 4>& palette,
                                     const Backdrop& backdrop) {
  std::vector<uint8_t> rgba(std::size_t{picture.width} * picture.height * 4);
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      const std::size_t pixel = std::size_t{y} * picture.width + x;
      const uint8_t index = picture.indices[pixel];
      // Squares alternate by the parity of column plus row: pixel (8, 0) gives 1 + 0, dark, and
      // (8, 8) gives 1 + 1, light.
      const bool lightSquare = (x / kSquareSize + y / kSquareSize) % 2 == 0;
      // palette[0] is never read, and an index above 3 would run past the palette.
      const Color& color = index != 0          ? palette[index]
                           : !backdrop.checker ? backdrop.color
                           : lightSquare       ? kLightSquare
                                               : kDarkSquare;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        rgba[pixel * 4 + channel] = color[channel];
      }
      rgba[pixel * 4 + 3] = 0xFF;
    }
  }
  return rgba;
}

}  // namespace xsub::tool
