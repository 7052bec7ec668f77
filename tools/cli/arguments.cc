#include "cli/arguments.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "cli/tool_error.h"
#include "common/color.h"
#include "common/text.h"
#include "common/time.h"

namespace xsub::tool {
namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!common::IsDigit(c)) return false;
  }
  return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

}  // namespace

uint32_t ParseTime(const std::string& option, const std::string& text) {
  const std::string expected = option + " '" + text +
                               "': expected H:MM:SS.mmm, e.g. 0:01:02.003 (also HH:MM:SS,mmm, "
                               "H:MM:SS.cc, or seconds such as 62.5)";
  const std::string tooLate =
      option + " '" + text + "': hours run from 0 to 99, the last a packet holds";
  // Scripts write the fraction after a point, SubRip files after a comma; seconds alone have
  // only the point.
  const std::vector<std::string> parts = Split(text, ':');
  const std::size_t point = parts.back().find_first_of(parts.size() == 1 ? "." : ".,");
  const std::string seconds = parts.back().substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : parts.back().substr(point + 1);
  if ((parts.size() != 1 && parts.size() != 3) || !AllDigits(seconds) ||
      (point != std::string::npos && (fraction.size() > 3 || !AllDigits(fraction)))) {
    throw UsageError(expected);
  }
  uint32_t millis = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    millis = millis * 10 + (i < fraction.size() ? static_cast<uint32_t>(fraction[i] - '0') : 0);
  }
  if (parts.size() == 1) {
    // Beyond six digits the time is past 99 hours whatever the digits are.
    if (seconds.size() > 6) throw UsageError(tooLate);
    const uint64_t total = uint64_t{std::stoul(seconds)} * 1000 + millis;
    if (total > kMaxTimeMs) throw UsageError(tooLate);
    return static_cast<uint32_t>(total);
  }
  if (AllDigits(parts[0]) && parts[0].size() > 2) throw UsageError(tooLate);
  if (!AllDigits(parts[0]) || parts[1].size() != 2 || !AllDigits(parts[1]) || seconds.size() != 2) {
    throw UsageError(expected);
  }
  const uint32_t hours = static_cast<uint32_t>(std::stoul(parts[0]));
  const uint32_t minutes = static_cast<uint32_t>(std::stoul(parts[1]));
  const uint32_t wholeSeconds = static_cast<uint32_t>(std::stoul(seconds));
  if (minutes > 59 || wholeSeconds > 59) {
    throw UsageError(option + " '" + text + "': minutes and seconds run from 00 to 59");
  }
  return ((hours * 60 + minutes) * 60 + wholeSeconds) * 1000 + millis;
}

uint32_t EndFromDuration(uint32_t startMs, uint32_t durationMs) {
  const uint64_t end = uint64_t{startMs} + durationMs;
  if (end > kMaxTimeMs) {
    throw UsageError("--start " + FormatTime(startMs) + " with --duration " +
                     FormatTime(durationMs) + " ends at " + FormatTime(static_cast<uint32_t>(end)) +
                     ", past 99:59:59.999, the last time a packet holds");
  }
  return static_cast<uint32_t>(end);
}

std::string FormatTime(uint32_t ms) { return common::FormatClock(ms); }

std::array<Color, 3> ParseColors(const std::string& text) {
  const std::vector<std::string> parts = Split(text, ',');
  const std::string expected =
      "--colors '" + text +
      "': expected three colours RRGGBB,RRGGBB,RRGGBB, e.g. FFFFFF,000000,808080";
  if (parts.size() != 3) throw UsageError(expected);
  std::array<Color, 3> colors{};
  for (std::size_t entry = 0; entry < 3; ++entry) {
    const std::optional<Color> color = common::ParseRrggbb(parts[entry]);
    if (!color) throw UsageError(expected);
    colors[entry] = *color;
  }
  return colors;
}

std::string ColorHex(const Color& color) {
  return common::FormatRrggbb(color, common::HexCase::kUpper);
}

Position ParsePosition(const std::string& text) {
  const std::string expected = "--at '" + text + "': expected X,Y, each -32768 to 65535";
  const std::vector<std::string> parts = Split(text, ',');
  if (parts.size() != 2) throw UsageError(expected);
  int32_t values[2];
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& part = parts[i];
    const bool negative = !part.empty() && part[0] == '-';
    const std::string digits = negative ? part.substr(1) : part;
    if (!AllDigits(digits) || digits.size() > 5) throw UsageError(expected);
    const long value = (negative ? -1 : 1) * std::stol(digits);
    if (value < -32768 || value > 65535) throw UsageError(expected);
    values[i] = static_cast<int32_t>(value);
  }
  return {values[0], values[1]};
}

FrameSize ParseFrameSize(const std::string& option, const std::string& text) {
  const std::string expected =
      option + " '" + text + "': expected WIDTHxHEIGHT, e.g. 1920x1080, each 1 to 65535";
  // People write 1920X1080, or 1920 times-sign 1080, as often as 1920x1080.
  static const std::string kTimesSign = "\u00D7";
  std::string normalized;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, kTimesSign.size(), kTimesSign) == 0) {
      normalized += 'x';
      i += kTimesSign.size() - 1;
    } else {
      normalized += text[i] == 'X' ? 'x' : text[i];
    }
  }
  const std::vector<std::string> parts = Split(normalized, 'x');
  if (parts.size() != 2) throw UsageError(expected);
  uint32_t values[2];
  for (std::size_t i = 0; i < 2; ++i) {
    if (!AllDigits(parts[i]) || parts[i].size() > 5) throw UsageError(expected);
    const unsigned long value = std::stoul(parts[i]);
    if (value < 1 || value > 65535) throw UsageError(expected);
    values[i] = static_cast<uint32_t>(value);
  }
  return {values[0], values[1]};
}

Alignment ParseAlignment(const std::string& text) {
  using H = Alignment::Horizontal;
  using V = Alignment::Vertical;
  const std::string expected =
      "--align '" + text +
      "': expected one of bottom-centre, bottom-left, bottom-right, centre-left, centre, "
      "centre-right, top-left, top-centre, top-right (or a keypad digit 1 to 9)";
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') {
    const int digit = text[0] - '1';
    constexpr H kColumns[] = {H::kLeft, H::kCentre, H::kRight};
    constexpr V kRows[] = {V::kBottom, V::kMiddle, V::kTop};
    return {kColumns[digit % 3], kRows[digit / 3]};
  }
  std::string words = text;
  for (char& c : words) {
    if (c == '-' || c == '_') c = ' ';
    c = common::AsciiLower(c);
  }
  std::vector<std::string> parts;
  for (const std::string& part : Split(words, ' ')) {
    if (!part.empty()) parts.push_back(part);
  }
  if (parts.empty() || parts.size() > 2) throw UsageError(expected);
  // Each word names a side of one axis or the middle of either; a word may not repeat an axis.
  std::optional<H> horizontal;
  std::optional<V> vertical;
  int middles = 0;
  for (const std::string& word : parts) {
    if (word == "left" || word == "right") {
      if (horizontal) throw UsageError(expected);
      horizontal = word == "left" ? H::kLeft : H::kRight;
    } else if (word == "top" || word == "bottom") {
      if (vertical) throw UsageError(expected);
      vertical = word == "top" ? V::kTop : V::kBottom;
    } else if (word == "centre" || word == "center" || word == "middle" || word == "mid") {
      ++middles;
    } else {
      throw UsageError(expected);
    }
  }
  if (middles == 2) throw UsageError(expected);
  return {horizontal.value_or(H::kCentre), vertical.value_or(V::kMiddle)};
}

Margin ParseMargin(const std::string& text) {
  const std::string expected =
      "--margin '" + text + "': expected pixels N, or X,Y for each axis, 0 to 65535";
  const std::vector<std::string> parts = Split(text, ',');
  if (parts.size() > 2) throw UsageError(expected);
  uint32_t values[2] = {0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!AllDigits(parts[i]) || parts[i].size() > 5) throw UsageError(expected);
    const unsigned long value = std::stoul(parts[i]);
    if (value > 65535) throw UsageError(expected);
    values[i] = static_cast<uint32_t>(value);
  }
  return {values[0], values[parts.size() - 1]};
}

Shown ParseShown(const std::string& text) {
  Shown shown = {false, false, false, false};
  if (text.empty()) throw UsageError("--show '': name the palette indices to show, e.g. 0123");
  for (const char c : text) {
    if (c < '0' || c > '3') {
      throw UsageError("--show '" + text + "': expected digits 0 to 3, e.g. 0123 or 13");
    }
    shown[static_cast<std::size_t>(c - '0')] = true;
  }
  return shown;
}

}  // namespace xsub::tool
