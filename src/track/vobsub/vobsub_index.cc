#include "track/vobsub/vobsub_index.h"

#include <charconv>
#include <optional>

#include "common/text.h"
#include "common/time.h"

namespace xsub::track {
namespace {

// The comma-separated "key: value" fields of a line, keys in lower case.
std::vector<std::pair<std::string, std::string_view>> Fields(std::string_view line) {
  std::vector<std::pair<std::string, std::string_view>> fields;
  while (!line.empty()) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) break;
    const std::string key =
        common::AsciiLower(common::Trim(line.substr(0, colon), common::kAsciiSpace));
    line.remove_prefix(colon + 1);
    // A value runs to the next comma that starts another "key:" field; the palette's and the
    // colours' values hold commas of their own.
    std::size_t end = 0;
    for (;;) {
      end = line.find(',', end);
      if (end == std::string_view::npos) break;
      const std::string_view rest = line.substr(end + 1);
      const std::size_t nextColon = rest.find(':');
      const std::size_t nextComma = rest.find(',');
      if (nextColon != std::string_view::npos && nextColon < nextComma) break;
      ++end;
    }
    fields.emplace_back(key, common::Trim(line.substr(0, end), common::kAsciiSpace));
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end + 1);
  }
  return fields;
}

template <typename T>
std::optional<T> Number(std::string_view text, int base = 10) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Color> HexColor(std::string_view text) {
  const std::optional<uint32_t> value =
      text.size() == 6 ? Number<uint32_t>(text, 16) : std::nullopt;
  if (!value) return std::nullopt;
  return Color{static_cast<uint8_t>(*value >> 16), static_cast<uint8_t>(*value >> 8),
               static_cast<uint8_t>(*value)};
}

// "hh:mm:ss:mmm", milliseconds after the last colon; a leading '-' for a delay back.
std::optional<int64_t> Timestamp(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int64_t numbers[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t colon = i < 3 ? text.find(':') : text.size();
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::optional<int64_t> number = Number<int64_t>(text.substr(0, colon));
    if (!number || *number < 0 || *number > 999999) return std::nullopt;
    numbers[i] = *number;
    text.remove_prefix(std::min(colon + 1, text.size()));
  }
  if (numbers[1] > 59 || numbers[2] > 59 || numbers[3] > 999) return std::nullopt;
  const int64_t ms = ((numbers[0] * 60 + numbers[1]) * 60 + numbers[2]) * 1000 + numbers[3];
  return negative ? -ms : ms;
}

// The messages of times past what a packet holds, as the other readers word them.

class IndexReader {
 public:
  IndexReader(const std::string& name, Report& report) : name_(name), report_(report) {}

  VobSubIndex Run(std::string_view text) {
    int32_t lineNumber = 0;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      ++lineNumber;
      line = common::Trim(line, common::kAsciiSpace);
      if (line.empty() || line.front() == '#') continue;
      TakeLine(line, lineNumber);
    }
    return std::move(index_);
  }

 private:
  void Fail(int32_t line, const std::string& message) { report_.Fail({{name_, 0, line}, message}); }

  void TakeLine(std::string_view line, int32_t number) {
    const auto fields = Fields(line);
    if (fields.empty()) return;
    const std::string& key = fields.front().first;
    const std::string_view value = fields.front().second;
    if (key == "size") return TakeSize(value, number);
    if (key == "palette") return TakePalette(value, number);
    if (key == "custom colors") return TakeCustom(fields, number);
    if (key == "langidx") {
      index_.langIdx = Number<int32_t>(value).value_or(-1);
      return;
    }
    if (key == "id") return TakeId(fields, number);
    if (key == "delay") return TakeDelay(value, number);
    if (key == "timestamp") return TakeTimestamp(fields, number);
  }

  void TakeSize(std::string_view value, int32_t number) {
    const std::size_t x = value.find('x');
    const auto width = Number<int32_t>(common::Trim(value.substr(0, x), common::kAsciiSpace));
    const auto height =
        x == std::string_view::npos
            ? std::nullopt
            : Number<int32_t>(common::Trim(value.substr(x + 1), common::kAsciiSpace));
    if (!width || !height || *width < 1 || *height < 1) {
      return Fail(number, "the frame size \"" + std::string(value) + "\" is not WxH");
    }
    index_.frameWidth = *width;
    index_.frameHeight = *height;
  }

  void TakePalette(std::string_view value, int32_t number) {
    int32_t count = 0;
    while (!value.empty() && count < 16) {
      const std::size_t comma = value.find(',');
      const std::optional<Color> color =
          HexColor(common::Trim(value.substr(0, comma), common::kAsciiSpace));
      if (!color) return Fail(number, "palette entry " + std::to_string(count) + " is not RRGGBB");
      index_.palette[static_cast<std::size_t>(count++)] = *color;
      value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    }
    index_.paletteCount = count;
  }

  void TakeCustom(const std::vector<std::pair<std::string, std::string_view>>& fields,
                  int32_t number) {
    index_.customColors = common::AsciiLower(fields.front().second) == "on";
    for (const auto& [key, value] : fields) {
      if (key == "tridx") {
        for (std::size_t i = 0; i < 4 && i < value.size(); ++i) {
          index_.customTransparent[i] = value[i] == '1';
        }
      } else if (key == "colors") {
        std::string_view rest = value;
        for (std::size_t i = 0; i < 4; ++i) {
          const std::size_t comma = rest.find(',');
          const std::optional<Color> color =
              HexColor(common::Trim(rest.substr(0, comma), common::kAsciiSpace));
          if (!color && index_.customColors) {
            return Fail(number, "custom colour " + std::to_string(i) + " is not RRGGBB");
          }
          if (color) index_.custom[i] = *color;
          rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
      }
    }
  }

  void TakeId(const std::vector<std::pair<std::string, std::string_view>>& fields, int32_t number) {
    VobSubLanguage language;
    language.code = std::string(fields.front().second);
    language.line = number;
    language.index = static_cast<int32_t>(index_.languages.size());
    for (const auto& [key, value] : fields) {
      if (key == "index") language.index = Number<int32_t>(value).value_or(-1);
    }
    if (language.index < 0 || language.index > 31) {
      return Fail(number, "the track's index is not 0 to 31");
    }
    index_.languages.push_back(std::move(language));
    delayMs_ = 0;
  }

  void TakeDelay(std::string_view value, int32_t number) {
    const std::optional<int64_t> delay = Timestamp(value);
    if (!delay) return Fail(number, "the delay \"" + std::string(value) + "\" is not hh:mm:ss:mmm");
    // Bounded as it goes, the sum cannot overflow: no time it shifts could stay in range past it.
    const int64_t total = delayMs_ + *delay;
    if (total > int64_t{kMaxTimeMs} || total < -int64_t{kMaxTimeMs}) {
      return Fail(number, std::string("the delays up to this line shift times by ") +
                              common::kHundredHoursOrMore);
    }
    delayMs_ = total;
  }

  void TakeTimestamp(const std::vector<std::pair<std::string, std::string_view>>& fields,
                     int32_t number) {
    if (index_.languages.empty()) return Fail(number, "a timestamp before any \"id:\" line");
    const std::optional<int64_t> time = Timestamp(fields.front().second);
    std::optional<uint64_t> filepos;
    for (const auto& [key, value] : fields) {
      if (key == "filepos") filepos = Number<uint64_t>(value, 16);
    }
    if (!time || *time < 0) return Fail(number, "the timestamp is not hh:mm:ss:mmm");
    if (!filepos) return Fail(number, "the timestamp has no hexadecimal filepos");
    const int64_t ms = *time + delayMs_;
    if (ms < 0 || ms > int64_t{kMaxTimeMs}) {
      return Fail(number,
                  std::string("the timestamp with its delay falls outside 0 to 100 hours; ") +
                      common::kTimesUpTo);
    }
    std::vector<VobSubEntry>& entries = index_.languages.back().entries;
    if (!entries.empty() && ms < entries.back().ms) {
      return Fail(number, "the timestamp goes back, before the line " +
                              std::to_string(entries.back().line) + " before it");
    }
    entries.push_back({*filepos, static_cast<uint32_t>(ms), number});
  }

  const std::string& name_;
  Report& report_;
  VobSubIndex index_;
  int64_t delayMs_ = 0;
};

}  // namespace

VobSubIndex ParseVobSubIndex(std::string_view text, const std::string& name, Report& report) {
  return IndexReader(name, report).Run(text);
}

}  // namespace xsub::track
