// A deliberately plain encoder, written straight from the packet format's rules: the pixels
// unpacked to a byte each, each field coded by the literal EncodeField, one nibble at a time. It is
// never shipped: tests, fuzzers and benchmarks compare the library's encoder against it, byte for
// byte.
#ifndef XSUB_TESTS_REFERENCE_REFERENCE_ENCODER_H_
#define XSUB_TESTS_REFERENCE_REFERENCE_ENCODER_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "reference/field_encoder.h"

namespace xsub::reference {

// Pixel number index of a packed 4-bit bitmap, left pixel in the high nibble.
inline uint8_t PackedPixel(const uint8_t* pixels, int64_t index) {
  const uint8_t byte = pixels[index / 2];
  return static_cast<uint8_t>(index % 2 == 0 ? byte >> 4 : byte & 0x0F);
}

// Pixels first .. first + count - 1 of a packed bitmap, one byte each, as EncodeField takes them.
inline std::vector<uint8_t> UnpackPixels(const uint8_t* pixels, int64_t first, int64_t count) {
  std::vector<uint8_t> unpacked(static_cast<std::size_t>(count));
  for (int64_t i = 0; i < count; ++i)
    unpacked[static_cast<std::size_t>(i)] = PackedPixel(pixels, first + i);
  return unpacked;
}

// Codes the height / 2 lines first, first + 2, ... of a bitmap width pixels wide.
inline std::vector<uint8_t> ReferenceField(const uint8_t* pixels, int64_t width, int64_t height,
                                           int64_t first) {
  const auto lineCount = static_cast<int32_t>(height / 2);
  // Only the coded lines: the last pixel of an odd height is not the host's to give.
  const std::vector<uint8_t> lines = UnpackPixels(pixels, 0, 2 * int64_t{lineCount} * width);
  std::vector<uint8_t> bytes(FieldWorstCaseSize(static_cast<int32_t>(width), lineCount));
  uint8_t* output = bytes.data();
  if (lineCount > 0 && width > 0) {
    EncodeField(&output, lines.data() + first * width, static_cast<int32_t>(2 * width),
                static_cast<int32_t>(width), lineCount);
  }
  bytes.resize(static_cast<std::size_t>(output - bytes.data()));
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
