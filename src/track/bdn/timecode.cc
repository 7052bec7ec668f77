#include "track/bdn/timecode.h"

#include <cstdio>

namespace xsub::track {
namespace {

struct KnownRate {
  const char* text;
  int64_t numerator;
  int64_t denominator;
  int32_t label;
};

constexpr KnownRate kKnownRates[] = {
    {"23.976", 24000, 1001, 24}, {"24", 24, 1, 24}, {"25", 25, 1, 25},
    {"29.97", 30000, 1001, 30},  {"30", 30, 1, 30}, {"50", 50, 1, 50},
    {"59.94", 60000, 1001, 60},  {"60", 60, 1, 60},
};

// Frame numbers skipped at the start of each minute but every tenth.
int64_t DroppedPerMinute(const FrameRate& rate) {
  return rate.dropFrame ? rate.framesPerSecondLabel / 15 : 0;
}

bool ReadTwoDigits(std::string_view text, std::size_t at, int64_t& value) {
  if (at + 2 > text.size()) return false;
  if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return false;
  value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

int64_t RoundedDivide(int64_t numerator, int64_t denominator) {
  return (numerator + denominator / 2) / denominator;
}

}  // namespace

std::optional<FrameRate> ParseFrameRate(std::string_view text, bool dropFrame) {
  for (const KnownRate& known : kKnownRates) {
    if (text == known.text) {
      if (dropFrame && (known.denominator != 1001 || known.label == 24)) return std::nullopt;
      return FrameRate{known.numerator, known.denominator, known.label, dropFrame};
    }
  }
  // "29.970", "25.000" and the like name the same rates.
  double value = 0;
  char extra = 0;
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%lf%c", &value, &extra) != 1) return std::nullopt;
  for (const KnownRate& known : kKnownRates) {
    const double rate =
        static_cast<double>(known.numerator) / static_cast<double>(known.denominator);
    if (value > rate - 0.0005 && value < rate + 0.0005) {
      return ParseFrameRate(known.text, dropFrame);
    }
  }
  return std::nullopt;
}

std::string FrameRateText(const FrameRate& rate) {
  for (const KnownRate& known : kKnownRates) {
    if (known.numerator == rate.numerator && known.denominator == rate.denominator) {
      return known.text;
    }
  }
  return std::to_string(rate.numerator / rate.denominator);
}

std::optional<int64_t> ParseTimecode(std::string_view text, const FrameRate& rate) {
  int64_t hours = 0, minutes = 0, seconds = 0, frames = 0;
  if (text.size() != 11 || !ReadTwoDigits(text, 0, hours) || text[2] != ':' ||
      !ReadTwoDigits(text, 3, minutes) || text[5] != ':' || !ReadTwoDigits(text, 6, seconds) ||
      (text[8] != ':' && text[8] != ';') || !ReadTwoDigits(text, 9, frames)) {
    return std::nullopt;
  }
  if (minutes > 59 || seconds > 59 || frames >= rate.framesPerSecondLabel) return std::nullopt;
  const int64_t dropped = DroppedPerMinute(rate);
  if (dropped > 0 && seconds == 0 && minutes % 10 != 0 && frames < dropped) return std::nullopt;
  const int64_t totalMinutes = hours * 60 + minutes;
  return (totalMinutes * 60 + seconds) * rate.framesPerSecondLabel + frames -
         dropped * (totalMinutes - totalMinutes / 10);
}

std::string FormatTimecode(int64_t frame, const FrameRate& rate) {
  const int64_t label = rate.framesPerSecondLabel;
  const int64_t dropped = DroppedPerMinute(rate);
  if (dropped > 0) {
    // Put back the numbers skipped before this frame, then count as without dropping.
    const int64_t perTenMinutes = label * 600 - dropped * 9;
    const int64_t perMinute = label * 60 - dropped;
    const int64_t tens = frame / perTenMinutes;
    const int64_t rest = frame % perTenMinutes;
    frame += dropped * 9 * tens;
    if (rest > dropped) frame += dropped * ((rest - dropped) / perMinute);
  }
  const int64_t frames = frame % label;
  const int64_t totalSeconds = frame / label;
  char text[96];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld",
                static_cast<long long>(totalSeconds / 3600),
                static_cast<long long>(totalSeconds / 60 % 60),
                static_cast<long long>(totalSeconds % 60), static_cast<long long>(frames));
  return text;
}

int64_t FrameToMs(int64_t frame, const FrameRate& rate) {
  return RoundedDivide(frame * 1000 * rate.denominator, rate.numerator);
}

int64_t MsToFrame(int64_t ms, const FrameRate& rate) {
  return RoundedDivide(ms * rate.numerator, 1000 * rate.denominator);
}

}  // namespace xsub::track
