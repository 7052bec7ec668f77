// A deliberately plain encoder, written straight from the packet format's rules, one pixel and
// one nibble at a time. It is never shipped: tests, fuzzers and benchmarks compare the library's
// encoder against it, byte for byte.
#ifndef XSUB_TESTS_REFERENCE_REFERENCE_ENCODER_H_
#define XSUB_TESTS_REFERENCE_REFERENCE_ENCODER_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace xsub::reference {

// Pixel number index of a packed 4-bit bitmap, left pixel in the high nibble.
inline uint8_t PackedPixel(const uint8_t* pixels, int64_t index) {
  const uint8_t byte = pixels[index / 2];
  return static_cast<uint8_t>(index % 2 == 0 ? byte >> 4 : byte & 0x0F);
}

inline void AppendWord(std::vector<uint8_t>& nibbles, int64_t run, uint8_t color, bool lineFill) {
  const auto n = [&](int64_t value) { nibbles.push_back(static_cast<uint8_t>(value & 0x0F)); };
  if (lineFill) {
    n(0), n(0), n(0), n(color);
  } else if (run <= 3) {
    n((run * 4) | color);
  } else if (run <= 15) {
    n(run / 4), n(((run % 4) * 4) | color);
  } else if (run <= 63) {
    n(0), n(run / 4), n(((run % 4) * 4) | color);
  } else {
    n(0), n(run / 64), n((run / 4) % 16), n(((run % 4) * 4) | color);
  }
}

// Codes the height / 2 lines first, first + 2, ... of a bitmap width pixels wide.
inline std::vector<uint8_t> ReferenceField(const uint8_t* pixels, int64_t width, int64_t height,
                                           int64_t first) {
  std::vector<uint8_t> bytes;
  for (int64_t j = 0; j < height / 2; ++j) {
    const int64_t line = first + 2 * j;
    std::vector<uint8_t> nibbles;
    int64_t x = 0;
    while (x < width) {
      const uint8_t color = PackedPixel(pixels, line * width + x);
      int64_t run = 1;
      while (x + run < width && PackedPixel(pixels, line * width + x + run) == color) ++run;
      const bool endsLine = x + run == width;
      if (!endsLine && run > 255) run = 255;
      AppendWord(nibbles, run, color, endsLine && run > 255);
      x += run;
    }
    if (nibbles.size() % 2 != 0) nibbles.push_back(0);
    for (std::size_t i = 0; i < nibbles.size(); i += 2) {
      bytes.push_back(static_cast<uint8_t>(nibbles[i] * 16 | (nibbles[i + 1] & 0x0F)));
    }
  }
  return bytes;
}

// The whole packet, or nothing where the library's encoder returns null: a negative width or
// height, or a top field of 65536 bytes or more.
inline std::optional<std::vector<uint8_t>> ReferenceEncode(const uint8_t* pixels, int32_t left,
                                                           int32_t top, int32_t width,
                                                           int32_t height, const uint8_t* colors,
                                                           uint32_t startMs, uint32_t endMs) {
  if (width < 0 || height < 0) return std::nullopt;
  const int64_t w = width & 0xFFFF, h = height & 0xFFFF;
  const std::vector<uint8_t> topField = ReferenceField(pixels, w, h, 0);
  if (topField.size() > 0xFFFF) return std::nullopt;
  const std::vector<uint8_t> bottomField = ReferenceField(pixels, w, h, 1);

  char text[64];
  const auto hms = [](uint32_t t, unsigned part) {
    const unsigned values[4] = {t / 3600000u, t / 60000u % 60u, t / 1000u % 60u, t % 1000u};
    return values[part];
  };
  std::snprintf(text, sizeof text, "[%02u:%02u:%02u.%03u-%02u:%02u:%02u.%03u]", hms(startMs, 0),
                hms(startMs, 1), hms(startMs, 2), hms(startMs, 3), hms(endMs, 0), hms(endMs, 1),
                hms(endMs, 2), hms(endMs, 3));
  std::vector<uint8_t> packet(text, text + 27);
  const auto le16 = [&packet](int64_t value) {
    packet.push_back(static_cast<uint8_t>(value & 0xFF));
    packet.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  };
  le16(w), le16(h), le16(left), le16(top);
  le16(int64_t{left} + width - 1), le16(int64_t{top} + height - 1);
  le16(static_cast<int64_t>(topField.size()));
  packet.insert(packet.end(), {0x00, 0x00, 0xFF});
  packet.insert(packet.end(), colors, colors + 9);
  packet.insert(packet.end(), topField.begin(), topField.end());
  packet.insert(packet.end(), bottomField.begin(), bottomField.end());
  return packet;
}

}  // namespace xsub::reference

#endif  // XSUB_TESTS_REFERENCE_REFERENCE_ENCODER_H_
