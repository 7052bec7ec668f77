// Helpers shared by the tests: hex text for expected bytes, pixel runs and packing.
#ifndef XSUB_TESTS_TEST_UTIL_H_
#define XSUB_TESTS_TEST_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "xsub.h"

namespace xsub::test {

using Bytes = std::vector<uint8_t>;

// "11 23 00": two upper-case hex digits a byte, separated by single spaces.
inline std::string ToHex(const uint8_t* data, std::size_t size) {
  std::string text;
  char digits[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, i == 0 ? "%02X" : " %02X", data[i]);
    text += digits;
  }
  return text;
}
inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

// Reads hex digit pairs, ignoring spaces.
inline Bytes FromHex(const std::string& text) {
  Bytes bytes;
  int high = -1;
  for (const char c : text) {
    int value;
    if (c >= '0' && c <= '9')
      value = c - '0';
    else if (c >= 'A' && c <= 'F')
      value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      value = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  return bytes;
}

// count pixels of one value, one byte each.
inline Bytes Pixels(std::size_t count, uint8_t value) { return Bytes(count, value); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One byte a pixel to packed 4-bit pixels, left pixel in the high nibble; an odd count leaves
// the last low nibble 0.
inline Bytes Pack(const Bytes& pixels) {
  Bytes packed((pixels.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    packed[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? pixels[i] << 4 : pixels[i] & 0x0F);
  }
  return packed;
}

struct PacketDeleter {
  void operator()(uint8_t* packet) const { freemem(packet); }
};
using PacketPtr = std::unique_ptr<uint8_t, PacketDeleter>;

inline unsigned ReadLe16(const uint8_t* at) { return at[0] | (static_cast<unsigned>(at[1]) << 8); }

}  // namespace xsub::test

#endif  // XSUB_TESTS_TEST_UTIL_H_
