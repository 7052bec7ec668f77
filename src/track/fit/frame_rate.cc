// Frame rates as people write them, to exact fractions.
#include <numeric>

#include "common/text.h"
#include "xsub/track/video_fit.hpp"

namespace xsub::track {
namespace {

constexpr uint64_t kMostFramesPerSecond = 1000;
// A fraction's terms beyond these name no video's rate, and would let a time times the rates
// overflow 64 bits.
constexpr uint64_t kMostNumerator = 1000000;
constexpr uint64_t kMostDenominator = 1001;

std::optional<uint64_t> Digits(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > most) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (!common::IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

std::optional<Fps> Reduced(uint64_t numerator, uint64_t denominator) {
  if (numerator == 0 || denominator == 0) return std::nullopt;
  const uint64_t common = std::gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  if (numerator > kMostNumerator || denominator > kMostDenominator) return std::nullopt;
  // From 1 to 1000 frames a second.
  if (numerator < denominator || numerator > kMostFramesPerSecond * denominator) {
    return std::nullopt;
  }
  return Fps{static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)};
}

// The rounded names of the NTSC rates stand for the rates themselves.
Fps Exact(Fps rate) {
  constexpr struct {
    Fps written;
    Fps exact;
  } kNtsc[] = {
      {{2997, 125}, {24000, 1001}}, {{2997, 100}, {30000, 1001}}, {{2997, 50}, {60000, 1001}}};
  for (const auto& ntsc : kNtsc) {
    if (rate.numerator == ntsc.written.numerator && rate.denominator == ntsc.written.denominator) {
      return ntsc.exact;
    }
  }
  return rate;
}

}  // namespace

std::optional<Fps> ParseFps(std::string_view text) {
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    const auto numerator = Digits(text.substr(0, slash), 7);
    const auto denominator = Digits(text.substr(slash + 1), 4);
    if (!numerator || !denominator) return std::nullopt;
    return Reduced(*numerator, *denominator);
  }
  const std::size_t point = text.find('.');
  const auto whole = Digits(text.substr(0, point), 4);
  if (!whole) return std::nullopt;
  uint64_t thousandths = *whole * 1000;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    const auto digits = Digits(fraction, 3);
    if (!digits) return std::nullopt;
    uint64_t scale = 1;
    for (std::size_t i = fraction.size(); i < 3; ++i) scale *= 10;
    thousandths += *digits * scale;
  }
  const std::optional<Fps> rate = Reduced(thousandths, 1000);
  if (!rate) return std::nullopt;
  return Exact(*rate);
}

}  // namespace xsub::track
