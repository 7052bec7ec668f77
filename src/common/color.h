// Colours as text and as points: hexadecimal RRGGBB (and RRGGBBAA) both ways, and the squared
// distance every nearest-colour choice compares.
#ifndef XSUB_COMMON_COLOR_H_
#define XSUB_COMMON_COLOR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"

namespace xsub::common {

// N channels of two hexadecimal digits each, in either case, with an optional leading '#':
// "RRGGBB" for N = 3, "RRGGBBAA" for N = 4. Anything else is nullopt.
template <std::size_t N>
constexpr std::optional<std::array<uint8_t, N>> ParseHexChannels(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 2 * N) return std::nullopt;
  std::array<uint8_t, N> channels{};
  for (std::size_t i = 0; i < N; ++i) {
    const int high = HexDigitValue(text[2 * i]);
    const int low = HexDigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return channels;
}

constexpr std::optional<std::array<uint8_t, 3>> ParseRrggbb(std::string_view text) {
  return ParseHexChannels<3>(text);
}

enum class HexCase { kUpper, kLower };

// "RRGGBB", in the case asked for, after prefix (e.g. "#").
inline std::string FormatRrggbb(const std::array<uint8_t, 3>& color, HexCase hexCase,
                                std::string_view prefix = "") {
  char text[8];
  std::snprintf(text, sizeof text, hexCase == HexCase::kUpper ? "%02X%02X%02X" : "%02x%02x%02x",
                color[0], color[1], color[2]);
  return std::string(prefix) + text;
}

// The squared Euclidean distance of two colours' first three channels, of any integer type.
template <typename A, typename B>
constexpr int64_t SquaredDistance(const A& a, const B& b) {
  int64_t sum = 0;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const int64_t difference = int64_t{a[channel]} - int64_t{b[channel]};
    sum += difference * difference;
  }
  return sum;
}

}  // namespace xsub::common

#endif  // XSUB_COMMON_COLOR_H_
